// Type check of the alternatives node: every alternative in a block scope of
// its own, then the rest of the chain.
#include <set>

#include "foundation/trace.h"
#include "grammar/production_alt.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/scopes.h"

itp::CVariable CProduction_ALT::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok,
                                               ETypeChain& chain)
{
    return Traced("CProduction_ALT::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kCombine;
        // Undefined until an alternative gives a value; a check's handles
        // stay on its thread.
        itp::CVariable estimate = itp::SharedUndefined();
        itp::CVariable last = itp::SharedUndefined();
        bool first = true;
        std::set<const CProduction*> checked;
        for (const auto& [position, alternative] : m_vProdAlts) {
            if (alternative == nullptr || !checked.insert(alternative).second) continue;
            // Declarations of one alternative are not visible in the others.
            itp::CScopeBlock block(scope);
            last = CheckBodyTypes(*alternative, block, returnType, ok);
            if (!ok) break;
            if (last.GetRet() == 0) continue;
            if (first) {
                estimate = last;
                first = false;
            } else {
                estimate = itp::EstimateReturnType(estimate, last, true, GetSourcePosition());
            }
        }
        if (!ok) return itp::CVariable();
        // At the chain's end the last alternative's value stands for what follows.
        if (m_pNextSibling == nullptr)
            return itp::EstimateReturnType(estimate, last, false, GetSourcePosition());
        return estimate;
    });
}
