// The production head's rule text parsed into its graph.
#include "foundation/trace.h"
#include "grammar/production_link.h"
#include "interpreter/memberfunctionimpl.h"

// A text already parsed is accepted without work. `kParsed` is set only after the pieces have
// taken the whole call successfully, so a failure leaves the state unchanged and a later call
// tries again.
bool CProduction_LINK::ParseText(CRuleTextParser& parser, CMVErrorData* diagnostics, bool lookAhead)
{
    return Traced("CProduction_LINK::ParseText", trace::kMethod, [&] {
        if (GetIsParsed()) return true;
        CMemberFunctionImpl& pieces = CodePieces(diagnostics);
        const std::string& text = GetText();
        const char* begin = text.data();
        if (!pieces.ParseText(parser, this, begin, text.data() + text.size(), GetName(), lookAhead))
            return false;
        m_nParseState = kParsed;
        return true;
    });
}
