// The base forms of the code operations of `CProduction`: a plain node has no
// script code to parse and nothing to check.
#include <string>
#include <utility>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "foundation/stackguard.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/chainwalk.h"
#include "grammar/production.h"
#include "grammar/production_t.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/scopes.h"
#include "interpreter/variable.h"

namespace {

// A token's transitional action runs in the scope of the chain the token
// stands in, but it is checked once for the token, apart from every chain:
// what it declares, no body's check sees.
bool RunsUncheckedCode(CProduction& body)
{
    for (CProduction* node : CProductionChain(&body)) {
        if (node->GetType() == ENodeKind::T &&
            !static_cast<const CProduction_T*>(node)->GetActionText().empty())
            return true;
    }
    return false;
}

}  // namespace

bool CProduction::ParseMachine(CMVErrorData* /*diagnostics*/, CItp_PStatePlugin* /*oracle*/,
                               bool /*flag*/)
{
    return Traced("CProduction::ParseMachine", trace::kMethod, [&]() -> bool {
        // A kind without its own form never carries code; a text here means
        // the rule parser built the wrong kind.
        if (GetText().empty()) return false;
        throw CWhatErrorInternal("should not be called");
    });
}

itp::CVariable CProduction::CheckTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok)
{
    return Traced("CProduction::CheckTypes", trace::kStep, [&] {
        // Each node is checked in chain order (an action hands its machine
        // to the node after it first); the chain's value is then folded from
        // its end, as a sequence of the nodes' values.
        struct SChecked {
            CProduction* node;
            itp::CVariable value;
            ETypeChain chain;
        };
        // Chains are short: their records stay on the stack, where a chain
        // of every code block and production checked would else ask the heap
        // again and again as the vector grows.
        boost::container::small_vector<SChecked, 8> checked;
        for (CProduction* node : CProductionChain(this)) {
            ETypeChain chain = ETypeChain::kEnd;
            itp::CVariable value = node->CheckNodeTypes(scope, returnType, ok, chain);
            // After a reported error no value is read any more.
            if (!ok) return itp::CVariable();
            checked.push_back({node, value, chain});
            if (chain == ETypeChain::kEnd) break;
        }
        // The last node checked answers for itself: the chain ended there.
        itp::CVariable value = checked.back().value;
        for (auto it = checked.rbegin() + 1; it < checked.rend(); ++it) {
            if (it->chain == ETypeChain::kCombine)
                value =
                    itp::EstimateReturnType(it->value, value, false, it->node->GetSourcePosition());
        }
        return value;
    });
}

itp::CVariable CProduction::CheckNodeTypes(itp::CScopeBase* /*scope*/, uint8_t /*returnType*/,
                                           bool& /*ok*/, ETypeChain& chain)
{
    return Traced("CProduction::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kEnd;
        // A check's handles stay on its thread.
        return itp::SharedUndefined();
    });
}

itp::CVariable CProduction::CheckBodyTypes(CProduction& body, itp::CScopeBase& scope,
                                           uint8_t returnType, bool& ok)
{
    // A check that fails or throws leaves the body with a scope of its own.
    body.m_bNeedsOwnScope = true;
    // One level per nested body, which the nesting of the rule text bounds:
    // where the thread's stack runs low the level goes on on a stack
    // segment of the heap, so a small host thread checks any nesting the
    // text may have.
    itp::CVariable value =
        utl::WithStackLeft([&] { return body.CheckTypes(&scope, returnType, ok); });
    // The check declares in `scope` what the body's code declares at the
    // body's own level when it runs (nested bodies declare in scopes of
    // their own): a body that declared nothing may run in the scope around
    // it, where every name it reads is found as before.
    body.m_bNeedsOwnScope = !ok || scope.HoldsMembers() || RunsUncheckedCode(body);
    return value;
}
