// The share of a token's member function in the terminal's code work. The
// member function lives with the project's elements; compiling and checking
// it from a terminal belongs to the run unit of the terminal, which replaces
// these forms. Until then a terminal with a member function is refused
// loudly rather than run unchecked.
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_t.h"

namespace {
constexpr const char* kNotBuilt = "member function of a token cannot be compiled here";
}  // namespace

bool CProduction_T::ParseMemberFunctionCall(CMVErrorData* /*diagnostics*/,
                                            CItp_PStatePlugin* /*oracle*/, bool /*flag*/)
{
    return Traced("CProduction_T::ParseMemberFunctionCall", trace::kMethod,
                  []() -> bool { throw CWhatErrorInternal(kNotBuilt); });
}

void CProduction_T::StartCheckMemberFunction(itp::CScopeBase* /*scope*/)
{
    Traced("CProduction_T::StartCheckMemberFunction", trace::kMethod,
           [] { throw CWhatErrorInternal(kNotBuilt); });
}

void CProduction_T::CheckMemberFunctionCall(itp::CScopeBase* /*scope*/)
{
    Traced("CProduction_T::CheckMemberFunctionCall", trace::kMethod,
           [] { throw CWhatErrorInternal(kNotBuilt); });
}
