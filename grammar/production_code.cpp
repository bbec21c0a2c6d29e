// The base forms of the code operations of `CProduction`: a plain node has no
// script code to parse and nothing to check.
#include <string>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production.h"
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

itp::CVariable CProduction::CheckTypes(itp::CScopeBase* /*scope*/, uint8_t /*returnType*/,
                                       bool& /*ok*/)
{
    return Traced("CProduction::CheckTypes", trace::kStep, [] { return itp::CVariable(); });
}
