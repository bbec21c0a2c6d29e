// Type check of BREAK and EXIT: nothing after them runs on their path, so
// nothing behind them is checked from here.
#include "foundation/trace.h"
#include "grammar/production_br.h"

itp::CVariable CProduction_BR::CheckTypes(itp::CScopeBase* /*scope*/, uint8_t /*returnType*/,
                                          bool& /*ok*/)
{
    return Traced("CProduction_BR::CheckTypes", trace::kStep, [] { return itp::CVariable(); });
}
