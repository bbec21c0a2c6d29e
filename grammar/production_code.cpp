// The base forms of the code operations of `CProduction`: a plain node has no
// script code to parse and nothing to check.
#include <string>
#include <utility>
#include <vector>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/variable.h"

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
        std::vector<SChecked> checked;
        for (CProduction* node : CProductionChain(this)) {
            ETypeChain chain = ETypeChain::kEnd;
            itp::CVariable value = node->CheckNodeTypes(scope, returnType, ok, chain);
            // After a reported error no value is read any more.
            if (!ok) return itp::CVariable();
            checked.push_back({node, std::move(value), chain});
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
        return itp::CVariable();
    });
}
