/*
 * Models a token whose pattern text is a plain literal. Construction and assignment take the
 * literal out of the source token first, then install it as definition and as pattern text, each
 * time with the literal flag off. The kind queries answer with constants, while the text queries
 * go back to the base class or to `EvalSource`. Both parse calls end in one helper that returns
 * true in every case. The predicate at the end picks tokens by comparing their pure literal, so it
 * depends on those overridden queries.
 */
#include "project/tokenliteral.h"

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

CTokenLiteral::CTokenLiteral()
{
    Traced("CTokenLiteral::CTokenLiteral", trace::kMethod, [] {});
}

CTokenLiteral::CTokenLiteral(int32_t number, const std::string& name, const std::string& text)
    : CToken(number, name, text)
{
    // `StoreRegexText` is used because `SetRegexText` throws for this class, even when called from
    // its own constructor.
    Traced("CTokenLiteral::CTokenLiteral 3", trace::kMethod,
           [&] { StoreRegexText(text, /*literal=*/false); });
}

CTokenLiteral::CTokenLiteral(const CToken& other) : CToken(other)
{
    Traced("CTokenLiteral::(const CTokenLiteral& r)", trace::kMethod, [&] {
        // The pattern is what selected the token as a literal; its definition
        // may name other tokens or hold pieces the pattern does not copy.
        const std::string literal = other.GetPureLiteral();
        // Drops trailing blanks from the definition only: for a literal "if " the definition
        // becomes "if", while the pattern text stored next keeps the blank.
        CTokenLiteral::SetText(literal);
        StoreRegexText(literal, /*literal=*/false);
    });
}

CTokenLiteral::~CTokenLiteral()
{
    Traced("CTokenLiteral::~CTokenLiteral", trace::kMethod, [] {});
}

void CTokenLiteral::AssignRegexLiteral(const CToken& other)
{
    Traced("CTokenLiteral::AssignRegexLiteral", trace::kMethod, [&] {
        // Copied out before anything is written, so the later steps do not depend on `other`, even
        // if it is this same object.
        const std::string literal = other.GetPureLiteral();
        // Must come before the two stores below, since it brings over the definition and pattern
        // of `other` and would overwrite them.
        CToken::operator=(other);
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): the literal keeps its trailing blanks
        CScript::SetText(literal);
        StoreRegexText(literal, /*literal=*/false);
    });
}

void CTokenLiteral::SetText(const std::string& text)
{
    Traced("CTokenLiteral::SetText", trace::kAccessor,
           // Trims as the token does, in one traced call.
           // NOLINTNEXTLINE(bugprone-parent-virtual-call)
           [&] { CScript::SetText(utl::TrimRightCopy(text)); });
}

void CTokenLiteral::SetRegexText(const std::string&, bool)
{
    // `ComputeAllRegexTexts` with `all` set calls this on each token of its range, so a literal
    // token must not be in that map.
    Traced("CTokenLiteral::SetRegexText", trace::kAccessor,
           [] { throw CWhatErrorInternal("SetRegexText for literal"); });
}

bool CTokenLiteral::HasRegexText() const
{
    return Traced("CTokenLiteral::HasRegexText", trace::kAccessor,
                  [&] { return !CToken::GetRegexText().empty(); });
}

bool CTokenLiteral::HasEvalRegexText() const
{
    // Can be true while `HasRegexText` is false, because `EvalSource` falls back to the definition
    // text.
    return Traced("CTokenLiteral::HasEvalRegexText", trace::kAccessor,
                  [&] { return !EvalSource().empty(); });
}

std::string CTokenLiteral::GetRegexText() const
{
    return Traced("CTokenLiteral::GetRegexText", trace::kAccessor,
                  [&] { return CToken::GetRegexText(); });
}

std::string CTokenLiteral::EvalRegexText(bool wordStart, bool wordEnd) const
{
    return Traced("CTokenLiteral::EvalRegexText", trace::kAccessor,
                  [&] { return CToken::EvalRegexText(wordStart, wordEnd); });
}

bool CTokenLiteral::ParseToken()
{
    return Traced("CTokenLiteral::ParseToken", trace::kMethod,
                  [&] { return MarkParsedUnlessDynamic(); });
}

bool CTokenLiteral::ParseWToken()
{
    return Traced("CTokenLiteral::ParseWToken", trace::kMethod,
                  [&] { return MarkParsedUnlessDynamic(); });
}

bool CTokenLiteral::MarkParsedUnlessDynamic()
{
    // A dynamic token stays unmarked and still yields true, so callers cannot read the result as
    // "now parsed".
    if (!ParsedFlag() && !DynamicFlag()) MarkParsed();
    return true;
}

bool CTokenLiteral::IsRegexLiteral() const
{
    return Traced("CTokenLiteral::IsRegexLiteral", trace::kQuery, [] { return false; });
}

bool CTokenLiteral::IsPureLiteral() const
{
    return Traced("CTokenLiteral::IsPureLiteral", trace::kQuery, [] { return true; });
}

bool CTokenLiteral::IsLiteral() const
{
    return Traced("CTokenLiteral::IsLiteral", trace::kQuery, [] { return true; });
}

std::string CTokenLiteral::GetPureLiteral() const
{
    return Traced("CTokenLiteral::GetPureLiteral", trace::kQuery, [&] { return EvalSource(); });
}

bool CTokenLiteral::IsContained() const
{
    return Traced("CTokenLiteral::IsContained", trace::kQuery, [] { return false; });
}

bool CTokenLiteral::GetDynamic() const
{
    return Traced("CTokenLiteral::GetDynamic", trace::kAccessor, [&] { return DynamicFlag(); });
}

std::string CTokenLiteral::GetTokenInfo() const
{
    return Traced("CTokenLiteral::GetTokenInfo", trace::kMethod,
                  [&] { return TokenInfoLine(GetPureLiteral()); });
}

CFOFindLiteralText::CFOFindLiteralText(const std::string& text, bool caseSensitive)
    : m_text(text), m_caseSensitive(caseSensitive)
{}

bool CFOFindLiteralText::operator()(const CToken* token) const
{
    // The null test must come first, as the others dereference the pointer. A literal token with
    // only a definition text is rejected too, although `GetPureLiteral` would return that text.
    if (token == nullptr || !token->IsLiteral() || !token->HasRegexText()) return false;
    const std::string literal = token->GetPureLiteral();
    // The whole text must match: searching "IF" finds a token "if" only when case is ignored, and
    // "i" never finds it.
    return m_caseSensitive ? literal == m_text : utl::StringEqualCi(literal, m_text);
}

bool CFOFindLiteralText::operator()(const std::pair<const std::string, CToken*>& entry) const
{
    return (*this)(entry.second);
}
