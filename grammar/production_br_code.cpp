// Type check of BREAK and EXIT: nothing after them runs on their path, so
// nothing behind them is checked from here.
#include "foundation/trace.h"
#include "grammar/production_br.h"

itp::CVariable CProduction_BR::CheckNodeTypes(itp::CScopeBase* /*scope*/, uint8_t /*returnType*/,
                                              bool& /*ok*/, ETypeChain& chain)
{
    return Traced("CProduction_BR::CheckNodeTypes", trace::kStep, [&] {
        chain = ETypeChain::kEnd;
        return itp::CVariable();
    });
}
