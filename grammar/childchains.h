// The child chains of a structure node, in their order: every alternative of
// an alternatives node (by source position), the IF chain and then the ELSE
// chain of an IF node (a missing ELSE is no chain), the body of an option or
// a loop. Every other kind has none: a call's first child is the called
// head, not a chain of its own, and a head's body is walked as the rule.
//
// The analysis visitors reach a structure's chains through this one walk,
// so which kinds hold chains, and in which order, is written here only.
// Each chain is handed over by its first node, which is never null; the
// walk itself takes no stack and allocates nothing.
#pragma once

#include "grammar/prodtypes.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"

// Calls `visit(first)` for the first node of each child chain of `node`.
template <class Visit>
void ForEachChildChain(CProduction* node, Visit&& visit)
{
    switch (node->GetType()) {
    case ENodeKind::ALT:
        for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
            if (alternative.second != nullptr) visit(alternative.second);
        return;
    case ENodeKind::IF: {
        auto* branch = static_cast<CProduction_IF*>(node);
        if (branch->GetIfBranch() != nullptr) visit(branch->GetIfBranch());
        if (branch->GetElseBranch() != nullptr) visit(branch->GetElseBranch());
        return;
    }
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        if (node->GetFirstChild() != nullptr) visit(node->GetFirstChild());
        return;
    default:
        return;
    }
}
