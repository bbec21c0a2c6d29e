// Type check of the repetitions (also OPT, REP and COUNT): the body in a
// block scope of its own, then the rest of the chain.
#include "foundation/trace.h"
#include "grammar/production_orep.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/scopes.h"

itp::CVariable CProduction_OREP::CheckTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok)
{
    return Traced("CProduction_OREP::CheckTypes", trace::kStep, [&] {
        itp::CVariable body;
        if (m_pFirstChild != nullptr) {
            // Declarations of the body end with each pass.
            itp::CScopeBlock block(scope);
            body = m_pFirstChild->CheckTypes(&block, returnType, ok);
        }
        if (!ok || m_pNextSibling == nullptr) return body;
        itp::CVariable rest = m_pNextSibling->CheckTypes(scope, returnType, ok);
        if (!ok) return body;
        return itp::EstimateReturnType(body, rest, false, GetSourcePosition());
    });
}
