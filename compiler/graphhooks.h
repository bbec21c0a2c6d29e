// Internal to compiler/: the three node operations the store calls that the
// production graph gains together with its analysis (a SKIP node's skip
// symbol, a head's instance numbers, the tokens a production uses).
//
// Each call goes to the node's own operation when its class has it. Until
// then the skip symbol and the instances stay unset (nothing the store itself
// reads), and the used tokens are collected by a walk of the graph's links
// here: terminal, SKIP and ANY nodes reached through first children, next
// siblings, alternatives, else branches and called productions, each node
// once. Not an analysis of its own: the nodes' operation replaces the walk.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "foundation/bset.h"
#include "grammar/prodtypes.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"

namespace graphhooks {
namespace detail {

template <class Node>
auto SetSkipSym(Node* node, int32_t symbol, int) -> decltype(node->SetSkipSym(symbol), void())
{
    node->SetSkipSym(symbol);
}
template <class Node>
void SetSkipSym(Node*, int32_t, long)
{
}

template <class Link>
auto AddInstance(Link* link, int32_t n, int) -> decltype(link->InstancesAddItem(n), void())
{
    link->InstancesAddItem(n);
}
template <class Link>
void AddInstance(Link*, int32_t, long)
{
}

template <class Node>
auto UsedTokens(Node* node, CBSet& set, int)
    -> decltype(node->CompUsedTokensSet(set, std::declval<std::set<const CProduction*>&>()),
                void())
{
    std::set<const CProduction*> visited;
    node->CompUsedTokensSet(set, visited);
}
template <class Node>
void UsedTokens(Node* start, CBSet& set, long)
{
    std::set<const CProduction*> visited;
    std::vector<CProduction*> pending{start};
    while (!pending.empty()) {
        CProduction* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !visited.insert(node).second) continue;
        switch (node->GetType()) {
        case prodtype::kT:
        case prodtype::kSKIP:
        case prodtype::kANY:
            if (node->GetSym() > 0) set.Add(node->GetSym());
            break;
        case prodtype::kNT:
            pending.push_back(static_cast<CProduction_NT*>(node)->GetLink());
            break;
        case prodtype::kALT:
            for (const auto& entry : *static_cast<CProduction_ALT*>(node))
                pending.push_back(entry.second);
            break;
        case prodtype::kIF:
            pending.push_back(static_cast<CProduction_IF*>(node)->GetElseBranch());
            break;
        default:
            break;
        }
        pending.push_back(node->GetNextSibling());
        if (node->GetType() != prodtype::kNT) pending.push_back(node->GetFirstChild());
    }
}

}  // namespace detail

inline void SetSkipSym(CProduction* node, int32_t symbol) { detail::SetSkipSym(node, symbol, 0); }
inline void AddInstance(CProduction_LINK* link, int32_t n) { detail::AddInstance(link, n, 0); }
// Adds the token numbers used from `start` on to `set`; numbers in it stay.
inline void CompUsedTokens(CProduction_LINK* start, CBSet& set)
{
    detail::UsedTokens(start, set, 0);
}

}  // namespace graphhooks
