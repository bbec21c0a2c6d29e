/*
 * Implements a token that turns its definition or computed expression into the pattern used for
 * matching. EvalRegexText builds that pattern from the stored text, the literal flag and the
 * requested word assertions, and both Check and ExecuteOn use it, so checking and matching see the
 * same expression. Check compiles it once, stores the group count and turns failures into token
 * errors whose positions GetErrorPos maps back to the definition. GetSymbol refreshes a record
 * kept inside the token. Several methods consult virtual queries such as IsPureLiteral, so a
 * subclass can change their results without replacing them.
 */
#include "project/token.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <type_traits>

#include <boost/regex.hpp>

#include "foundation/trace.h"
#include "foundation/utlregex.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "project/mvtokenerror.h"

// The header declares the Boost templates itself and spells out the alias. This stops the build if
// that spelling ever differs from the real type.
static_assert(std::is_same_v<TokenMatch, boost::smatch>, "TokenMatch names boost::smatch");

namespace {

const dynamic::CFactory<CToken> g_tokenFactory;

// `CRestoken` id of "matches empty string".
constexpr int32_t kEmptyMatchId = 29;
// The information line pads a name to this many characters.
constexpr std::size_t kInfoNameWidth = 15;
// ... and writes the number in a field this wide.
constexpr int kInfoNumberWidth = 3;
// What stands between the number and the pattern in the information line.
constexpr const char* kInfoAfterNumber =
    " )    "
    "     ";
// The pattern of a dynamic token is this, " : " and the name.
constexpr const char* kDynamicPattern = "DYNAMIC";

}  // namespace

CToken::CToken()
{
    Traced("CToken::CToken", trace::kMethod, [&] { InitSymbol(); });
}

CToken::CToken(int32_t number, const std::string& name) : CFunctionScript(name), m_number(number)
{
    Traced("CToken::CToken( (  const std::string& ... )", trace::kMethod, [&] { InitSymbol(); });
}

CToken::CToken(int32_t number, const std::string& name, const std::string& text)
    : CFunctionScript(name, text), m_number(number)
{
    Traced("CToken::CToken 3", trace::kMethod, [&] { InitSymbol(); });
}

// The base is default-constructed and the assignment does all the copying, so the list of copied
// fields exists only once. InitSymbol is still needed, because assignment leaves the symbol record
// alone.
CToken::CToken(const CToken& other) : CFunctionScript()
{
    Traced("CToken::(const CToken& r)", trace::kMethod, [&] {
        InitSymbol();
        operator=(other);
    });
}

// A new computed field has to be added here, or copies silently lose it.
CToken& CToken::operator=(const CToken& other)
{
    return Traced("CToken::operator=", trace::kMethod, [&]() -> CToken& {
        // Without this check, assigning a token to itself would clear its parsed flag.
        if (this == &other) return *this;
        CFunctionScript::operator=(other);
        m_regexText = other.m_regexText;
        m_number = other.m_number;
        m_separated = other.m_separated;
        m_literal = other.m_literal;
        m_regexFlags = other.m_regexFlags;
        m_contained = other.m_contained;
        m_matchCount = other.m_matchCount;
        m_dynamic = other.m_dynamic;
        // A copy's token errors must still point into the definition text.
        m_partPos = other.m_partPos;
        // The copy must be checked again, although it already carries the source's match count.
        m_parsed = false;
        return *this;
    });
}

CToken::~CToken()
{
    Traced("CToken::~CToken", trace::kMethod, [] {});
}

void CToken::SerRead(CSerReader& reader)
{
    Traced("CToken::SerRead", trace::kMethod, [&] { CFunctionScript::SerRead(reader); });
}

void CToken::SerWrite(CSerWriter& writer) const
{
    Traced("CToken::SerWrite", trace::kMethod, [&] { CFunctionScript::SerWrite(writer); });
}

void CToken::SetText(const std::string& text)
{
    Traced("CToken::SetText", trace::kAccessor,
           [&] { CFunctionScript::SetText(utl::TrimRightCopy(text)); });
}

// The pattern, match count and dynamic flag survive, so a dynamic token still skips compilation
// after a reset.
void CToken::Reset()
{
    Traced("CToken::Reset", trace::kAccessor, [&] {
        m_parsed = false;
        m_number = 0;
    });
}

bool CToken::IsParsed() const
{
    return Traced("CToken::IsParsed", trace::kAccessor, [&] { return m_parsed; });
}

void CToken::SetRegexText(const std::string& text, bool literal)
{
    Traced("CToken::SetRegexText", trace::kAccessor, [&] { StoreRegexText(text, literal); });
}

// The parsed flag is left as it is: a token that was already parsed is not compiled again for the
// new text until Reset.
void CToken::StoreRegexText(const std::string& text, bool literal)
{
    m_literal = literal;
    m_regexText = text;
}

void CToken::SetIsLiteral(bool literal)
{
    Traced("CToken::SetIsLiteral", trace::kAccessor, [&] { m_literal = literal; });
}

// The flag feeds both arguments of EvalRegexText in Check and ExecuteOn, so it should be settled
// before the token is parsed.
void CToken::SetIsSeparated(bool separated)
{
    Traced("CToken::SetIsSeparated", trace::kAccessor, [&] { m_separated = separated; });
}

bool CToken::HasRegexText() const
{
    return Traced("CToken::HasRegexText", trace::kAccessor, [&] { return !m_regexText.empty(); });
}

bool CToken::HasEvalRegexText() const
{
    return Traced("CToken::HasEvalRegexText", trace::kAccessor,
                  [&] { return !m_regexText.empty() || !GetText().empty(); });
}

std::string CToken::GetRegexText() const
{
    return Traced("CToken::GetRegexText", trace::kAccessor, [&] { return m_regexText; });
}

std::string CToken::EvalRegexText(bool wordStart, bool wordEnd) const
{
    return Traced("CToken::EvalRegexText", trace::kAccessor, [&] {
        const bool bothEmpty = m_regexText.empty() && GetText().empty();
        // A pattern that is no literal is returned untouched, so "[0-9]+" gets no assertions. It
        // also means that a non-literal token with only a definition yields an empty string.
        if ((!m_literal && !IsPureLiteral()) || bothEmpty) return m_regexText;
        const std::string source = EvalSource();
        // A regex literal is already written in pattern notation; a plain
        // literal still has to be escaped.
        const std::string body = m_literal ? source : utl::MakeRegexConform(source);
        return WithWordAssertions(source, body, wordStart, wordEnd);
    });
}

bool CToken::ParseToken()
{
    return Traced("CToken::ParseToken", trace::kMethod, [&] { return Check(/*wide=*/false); });
}

bool CToken::ParseWToken()
{
    return Traced("CToken::ParseWToken", trace::kMethod, [&] { return Check(/*wide=*/true); });
}

// The cheap exits come first, then the test for a dynamic definition, and only then the
// compilation. Failure is reported by exception; the function never returns false.
bool CToken::Check(bool wide)
{
    if (m_parsed || m_dynamic) return true;
    if (utl::TrimCopy(GetText()) == kDynamicDefinition) {
        // The parsed flag stays false for a dynamic token. Later calls return early because of the
        // dynamic flag instead.
        m_dynamic = true;
        m_regexText = std::string(kDynamicPattern) + " : " + GetName();
        return true;
    }
    const std::string expression = EvalRegexText(m_separated, m_separated);
    uint32_t count = 0;
    try {
        count = wide ? utl::WCountMatches(expression, m_regexFlags)
                     : utl::CountMatches(expression, m_regexFlags);
    } catch (const boost::regex_error& error) {
        // Boost's codes fit a signed byte; its position counts bytes of the pattern.
        throw CMVTokenError(IDSfromCode(static_cast<int8_t>(error.code())), GetName(),
                            kDefinitionPage, GetErrorPos(static_cast<uint32_t>(error.position())));
    } catch (const CWhatError&) {
        // The only `CWhatError` of the count: the pattern matches the empty text.
        throw CMVTokenError(kEmptyMatchId, GetName(), kDefinitionPage, 0);
    }
    // Reached only when nothing was thrown. A faulty token keeps its former count and stays
    // unparsed, so the next call compiles it and throws again.
    m_matchCount = static_cast<int32_t>(count);
    m_parsed = true;
    return true;
}

// Both branches end in ExecuteOn with the same arguments and differ only in the name they trace.
int32_t CToken::Execute(std::string::const_iterator first, std::string::const_iterator last,
                        TokenMatch& matches, bool atStart, bool wide) const
{
    return Traced("CToken::Execute 3", trace::kMethod, [&] {
        return wide ? ExecuteWide(first, last, matches, atStart)
                    : ExecuteNarrow(first, last, matches, atStart);
    });
}

int32_t CToken::ExecuteNarrow(std::string::const_iterator first, std::string::const_iterator last,
                              TokenMatch& matches, bool atStart) const
{
    return Traced("CToken::Execute 4", trace::kMethod,
                  [&] { return ExecuteOn(first, last, matches, atStart); });
}

int32_t CToken::ExecuteWide(std::string::const_iterator first, std::string::const_iterator last,
                            TokenMatch& matches, bool atStart) const
{
    return Traced("CToken::ExecuteW", trace::kMethod,
                  [&] { return ExecuteOn(first, last, matches, atStart); });
}

// The search may find a match further on, and atStart decides which kind counts. For the pattern
// "b" on "ab" the match begins at offset 1, so the result is 0 with atStart and the token number
// without it. Since 0 also means no match, a token needs a nonzero number before it is executed.
int32_t CToken::ExecuteOn(std::string::const_iterator first, std::string::const_iterator last,
                          TokenMatch& matches, bool atStart) const
{
    const std::string expression = EvalRegexText(m_separated, m_separated);
    if (!utl::TestRegex(expression, m_regexFlags, first, last, matches)) return 0;
    const bool beginsAtFirst = matches[0].first == first;
    if (beginsAtFirst != atStart) return 0;
    return m_number;
}

int32_t CToken::GetMatchCount() const
{
    return Traced("CToken::GetMatchCount", trace::kQuery, [&] { return m_matchCount; });
}

// Changes only the one option bit. The pattern is evaluated with the new flags at its next use,
// but a token already parsed is not counted again.
void CToken::SetIgnoreCase(bool ignoreCase)
{
    Traced("CToken::SetIgnoreCase", trace::kQuery, [&] {
        if (ignoreCase)
            m_regexFlags |= kIgnoreCaseFlag;
        else
            m_regexFlags &= ~kIgnoreCaseFlag;
    });
}

bool CToken::HasLocalOptions() const
{
    return Traced("CToken::HasLocalOptions", trace::kStep, [&] { return GetOptions() != 0; });
}

bool CToken::IsRegexLiteral() const
{
    return Traced("CToken::IsRegexLiteral", trace::kQuery, [&] { return m_literal; });
}

// Always false here; a subclass that overrides it switches on escaping in EvalRegexText and the
// unchanged text in GetPureLiteral.
bool CToken::IsPureLiteral() const
{
    return Traced("CToken::IsPureLiteral", trace::kQuery, [] { return false; });
}

bool CToken::IsLiteral() const
{
    return Traced("CToken::IsLiteral", trace::kQuery, [&] { return m_literal; });
}

bool CToken::IsNamedLiteral() const
{
    return Traced("CToken::IsNamedLiteral", trace::kQuery, [&] {
        const std::string name = GetName();
        // Calling front() on an empty string is undefined, so the check has to come first.
        if (name.empty()) throw CWhatErrorInternal("token has no name");
        return name.front() == '_';
    });
}

std::string CToken::GetPureLiteral() const
{
    return Traced("CToken::GetPureLiteral", trace::kQuery, [&] {
        const std::string source = EvalSource();
        // A pure literal is plain text already, and resolving escapes would damage any backslash
        // in it. Other sources are in pattern notation, so "\+\+" becomes "++".
        return IsPureLiteral() ? source : utl::MakePureLiteral(source);
    });
}

bool CToken::IsSkip() const
{
    return Traced("CToken::IsSkip", trace::kQuery, [] { return false; });
}

bool CToken::IsContained() const
{
    return Traced("CToken::IsContained", trace::kQuery, [&] { return m_contained; });
}

void CToken::SetIsContained(bool contained)
{
    Traced("CToken::SetIsContained", trace::kQuery, [&] { m_contained = contained; });
}

void CToken::SetDynamic(bool dynamic)
{
    Traced("CToken::SetDynamic", trace::kAccessor, [&] { m_dynamic = dynamic; });
}

bool CToken::GetDynamic() const
{
    return Traced("CToken::GetDynamic", trace::kAccessor, [&] { return m_dynamic; });
}

// A literal is shown as the text it stands for, "++" for the pattern "\+\+"; any other token shows
// its pattern as stored.
std::string CToken::GetTokenInfo() const
{
    return Traced("CToken::GetTokenInfo", trace::kMethod, [&] {
        return TokenInfoLine(m_literal || IsPureLiteral() ? GetPureLiteral() : m_regexText);
    });
}

const morva::symbol<char>* CToken::GetSymbol() const
{
    return Traced("CToken::GetSymbol", trace::kQuery,
                  [&] { return FillSymbol(IsLiteral(), m_matchCount); });
}

void CToken::SetSym(int32_t number)
{
    Traced("CToken::SetSym", trace::kQuery, [&] { m_number = number; });
}

int32_t CToken::GetSym() const
{
    return Traced("CToken::GetSym", trace::kQuery, [&] { return m_number; });
}

bool CToken::IsSeparated() const
{
    return Traced("CToken::IsSeparated", trace::kAccessor, [&] { return m_separated; });
}

uint32_t CToken::GetRegexFlags() const
{
    return Traced("CToken::GetRegexFlags", trace::kAccessor, [&] { return m_regexFlags; });
}

// Call this before recording the pieces of a new expression; leftover pieces would shift every
// position that GetErrorPos computes.
void CToken::ClearPartPos()
{
    Traced("CToken::ClearPartPos", trace::kQuery, [&] { m_partPos.clear(); });
}

// Pieces must be added in the order they appear in the expression, because their offsets there are
// not stored but summed from the lengths.
void CToken::AddPartPos(int32_t start, int32_t length)
{
    Traced("CToken::AddPartPos", trace::kQuery, [&] { m_partPos.emplace_back(start, length); });
}

// Walks the pieces, subtracting each length until the offset falls inside one. With the pieces
// (0,1), (1,-3), (4,1) and (8,2), offset 5 leaves 4 after the first and 1 after the second, and
// the third gives 4 + 1 = 5. Offset 3 leaves 2, which lies in the inserted piece, so the result is
// 1 + 1 = 2.
int32_t CToken::GetErrorPos(uint32_t position) const
{
    return Traced("CToken::GetErrorPos", trace::kQuery, [&]() -> int32_t {
        // 64 bits: a length's magnitude and start + offset stay exact.
        int64_t remaining = position;
        int64_t end = 0;  // start + length of the last part passed
        for (const SPartPos& part : m_partPos) {
            const int64_t start = part.first;
            const int64_t length = std::llabs(static_cast<int64_t>(part.second));
            // An offset exactly on a boundary counts as the end of the earlier piece, not the
            // start of the next.
            if (remaining <= length) {
                // Inside an inserted expression only its start is known.
                return static_cast<int32_t>(part.second > 0 ? start + remaining : start + 1);
            }
            remaining -= length;
            end = start + length;
        }
        // An offset beyond the last piece is reported as that piece's end: offset 9 in the same
        // example gives 8 + 2 = 10.
        return static_cast<int32_t>(end);
    });
}

// In "ab\w" the final w is part of an escape and no word character, so a word-end assertion would
// be wrong. The size test keeps the index valid for texts shorter than two characters.
bool CToken::IsWordAtEnd(const std::string& text)
{
    if (text.size() >= 2 && text[text.size() - 2] == '\\') return false;
    return utl::EndsWithAlnum(text);
}

std::string CToken::EvalSource() const { return m_regexText.empty() ? GetText() : m_regexText; }

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): source then body, as declared
std::string CToken::WithWordAssertions(const std::string& source, const std::string& body,
                                       bool wordStart, bool wordEnd)
{
    // The ends are judged on the source, before any escaping, while the assertions are placed
    // around the body. "if" becomes "\<if\>", and "x+" gets only the leading one, since a word
    // cannot end after a plus sign.
    std::string result;
    if (wordStart && utl::BeginsWithAlnum(source)) result += "\\<";
    result += body;
    if (wordEnd && IsWordAtEnd(source)) result += "\\>";
    return result;
}

std::string CToken::TokenInfoLine(const std::string& tail) const
{
    const std::string name = GetName();
    std::ostringstream line;
    line << name;
    // The comparison also guards the subtraction, which is unsigned and would wrap for a longer
    // name.
    if (name.size() < kInfoNameWidth) line << std::string(kInfoNameWidth - name.size(), ' ');
    // The width is a minimum and applies only to the number, so longer numbers are written in
    // full.
    line << '(' << std::setw(kInfoNumberWidth) << m_number << kInfoAfterNumber << tail;
    return line.str();
}

// Writes mutable members although it is const, so simultaneous calls on one token need outside
// locking.
const morva::symbol<char>* CToken::FillSymbol(bool literal, int32_t groups) const
{
    // Assigned only on a change, so the record's pointers stay put while the
    // texts do.
    const std::string name = GetName();
    const std::string text = GetText();
    if (m_symbolName != name) m_symbolName = name;
    if (m_symbolText != text) m_symbolText = text;
    m_symbol.id = m_number;
    m_symbol.literal = literal;
    m_symbol.name = m_symbolName.c_str();
    m_symbol.text = m_symbolText.c_str();
    m_symbol.groups = groups;
    return &m_symbol;
}

// Every constructor has to call this, because the record's default value holds null text pointers.
// The final 1 equals the initial match count.
void CToken::InitSymbol() { m_symbol = {0, false, m_symbolName.c_str(), m_symbolText.c_str(), 1}; }
