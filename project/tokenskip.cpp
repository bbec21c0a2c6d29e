/*
 * Models a token that answers true to `IsSkip` and false to the literal, contained and dynamic
 * queries, whatever the base flags hold. Its pattern is read back from the base, and the literal
 * flag matters only when the pattern is evaluated with word boundaries. Parsing just marks the
 * token.
 */
#include "project/tokenskip.h"

#include "foundation/trace.h"
#include "foundation/utlregex.h"

CTokenSkip::CTokenSkip(int32_t number, const std::string& name) : CToken(number, name)
{
    Traced("CTokenSkip::CTokenSkip( (  const std::string& ... )", trace::kMethod, [] {});
}

CTokenSkip::~CTokenSkip()
{
    Traced("CTokenSkip::~CTokenSkip", trace::kMethod, [] {});
}

bool CTokenSkip::HasRegexText() const
{
    return Traced("CTokenSkip::HasRegexText", trace::kAccessor,
                  [&] { return !CToken::GetRegexText().empty(); });
}

bool CTokenSkip::HasEvalRegexText() const
{
    return Traced("CTokenSkip::HasEvalRegexText", trace::kAccessor,
                  [&] { return !EvalSource().empty(); });
}

std::string CTokenSkip::GetRegexText() const
{
    return Traced("CTokenSkip::GetRegexText", trace::kAccessor,
                  [&] { return CToken::GetRegexText(); });
}

std::string CTokenSkip::EvalRegexText(bool wordStart, bool wordEnd) const
{
    return Traced("CTokenSkip::EvalRegexText", trace::kAccessor, [&] {
        const std::string source = EvalSource();
        // Without the literal flag, or with nothing to evaluate, the stored expression is returned
        // as it is and both word arguments are ignored.
        if (!LiteralFlag() || source.empty()) return CToken::GetRegexText();
        return WithWordAssertions(source, source, wordStart, wordEnd);
    });
}

bool CTokenSkip::ParseToken()
{
    return Traced("CTokenSkip::ParseToken", trace::kMethod, [&] {
        // Needs no dynamic check, unlike the literal token, since `GetDynamic` is false for this
        // kind.
        MarkParsed();
        return true;
    });
}

bool CTokenSkip::ParseWToken()
{
    return Traced("CTokenSkip::ParseWToken", trace::kMethod, [&] {
        MarkParsed();
        return true;
    });
}

bool CTokenSkip::IsRegexLiteral() const
{
    return Traced("CTokenSkip::IsRegexLiteral", trace::kQuery, [] { return false; });
}

bool CTokenSkip::IsLiteral() const
{
    // Holds even when `LiteralFlag()` is set, which is why `CFOFindLiteralText` turns skip tokens
    // away.
    return Traced("CTokenSkip::IsLiteral", trace::kQuery, [] { return false; });
}

std::string CTokenSkip::GetPureLiteral() const
{
    // The source is in pattern notation here, so it is converted first; a literal token returns
    // its source unchanged.
    return Traced("CTokenSkip::GetPureLiteral", trace::kQuery,
                  [&] { return utl::MakePureLiteral(EvalSource()); });
}

bool CTokenSkip::IsSkip() const
{
    return Traced("CTokenSkip::IsSkip", trace::kQuery, [] { return true; });
}

bool CTokenSkip::IsContained() const
{
    return Traced("CTokenSkip::IsContained", trace::kQuery, [] { return false; });
}

bool CTokenSkip::GetDynamic() const
{
    return Traced("CTokenSkip::GetDynamic", trace::kAccessor, [] { return false; });
}

std::string CTokenSkip::GetTokenInfo() const
{
    // Shows the stored expression without the fallback to the definition that `EvalSource` has.
    return Traced("CTokenSkip::GetTokenInfo", trace::kMethod,
                  [&] { return TokenInfoLine(CToken::GetRegexText()); });
}

const morva::symbol<char>* CTokenSkip::GetSymbol() const
{
    // The literal argument is fixed to false, so the flag that `EvalRegexText` consults is not
    // passed on here.
    return Traced("CTokenSkip::GetSymbol", trace::kQuery,
                  [&] { return FillSymbol(/*literal=*/false, kSkipGroups); });
}
