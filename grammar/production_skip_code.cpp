// Type check of the skip and any-token nodes: they carry no code of their
// own and hand the check on along the chain.
#include "foundation/trace.h"
#include "grammar/production_skip.h"

itp::CVariable CProduction_SKIP::CheckTypes(itp::CScopeBase* scope, uint8_t returnType, bool& ok)
{
    return Traced("CProduction_SKIP::CheckTypes", trace::kStep, [&] {
        if (ok && m_pNextSibling != nullptr)
            return m_pNextSibling->CheckTypes(scope, returnType, ok);
        return itp::CVariable();
    });
}
