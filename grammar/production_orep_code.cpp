// Type check of the repetitions (also OPT, REP and COUNT): the body in a
// block scope of its own; with the rest of the chain it forms a sequence.
#include "foundation/trace.h"
#include "grammar/production_orep.h"
#include "interpreter/cpp_helper.h"
#include "interpreter/enginevalues.h"
#include "interpreter/scopes.h"

itp::CVariable CProduction_OREP::CheckNodeTypes(itp::CScopeBase* scope, uint8_t returnType,
                                                bool& ok, ETypeChain& chain)
{
    return Traced("CProduction_OREP::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kCombine;
        // Undefined without a body; a check's handles stay on its thread.
        itp::CVariable body = itp::SharedUndefined();
        if (m_pFirstChild != nullptr) {
            // Declarations of the body end with each pass.
            itp::CScopeBlock block(scope);
            body = CheckBodyTypes(*m_pFirstChild, block, returnType, ok);
        }
        return body;
    });
}
