// Type check of the skip and any-token nodes: they carry no code of their
// own and hand the check on along the chain.
#include "foundation/trace.h"
#include "grammar/production_skip.h"

itp::CVariable CProduction_SKIP::CheckNodeTypes(itp::CScopeBase* /*scope*/, uint8_t /*returnType*/,
                                                bool& /*ok*/, ETypeChain& chain)
{
    return Traced("CProduction_SKIP::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kPassOn;
        return itp::CVariable();
    });
}
