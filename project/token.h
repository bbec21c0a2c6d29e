// `CToken`: one token of a project, a named element whose definition says
// what the scanner recognises, with what the compiler learns of it.
//
// A project file stores only the element part (`CFunctionScript`). Computed
// after loading: the regular-expression text ("DYNAMIC : name" for a dynamic
// token), the part positions mapping it back into the definition, and the
// literal, contained and dynamic flags; during a compilation the token number
// and the match count (groups the pattern takes in a scanner's alternation),
// which `ParseToken` gets by compiling the pattern; a pattern that does not
// compile or matches the empty text is a `CMVTokenError`.
// Invariants: match count >= 1; parsed stays parsed until `Reset`; a dynamic
// token is never compiled. A copy takes every field but the parsed flag and
// the symbol record (part positions too, so its errors point into the
// definition). The project database owns the tokens it reads, the compile
// store its copies. Not a scanner: scanners read `EvalRegexText`, `GetSymbol`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "persistence/functionscript.h"
#include "runtime/symbol.h"

// Boost.Regex match results, declared here so that the tokens' includers do
// not compile Boost.Regex; `TokenMatch` is `boost::smatch`.
namespace boost {
template <class BidiIterator>
struct sub_match;
template <class BidiIterator, class Allocator>
class match_results;
}  // namespace boost
using TokenMatch =
    boost::match_results<std::string::const_iterator,
                         std::allocator<boost::sub_match<std::string::const_iterator>>>;

class CToken : public CFunctionScript {
public:
    static constexpr char kClassName[] = "CToken";
    // Boost.Regex syntax options of a new token: no_bk_refs | no_perl_ex.
    static constexpr uint32_t kDefaultRegexFlags = 0x300;
    // The Boost.Regex syntax option icase.
    static constexpr uint32_t kIgnoreCaseFlag = 0x100000;
    // A definition text that is this, blanks around it aside, makes a dynamic token.
    static constexpr char kDynamicDefinition[] = "{DYNAMIC}";
    // The page of a token error raised by a token's definition.
    static constexpr uint8_t kDefinitionPage = 1;

    // One piece of the regular-expression text: its start, and its length,
    // positive for a piece of the definition text, negative for an expression
    // inserted from another token.
    using SPartPos = std::pair<int32_t, int32_t>;

    CToken();
    CToken(int32_t number, const std::string& name);
    CToken(int32_t number, const std::string& name, const std::string& text);
    CToken(const CToken& other);
    // Copies the element part and the computed fields, part positions
    // included, and leaves the copy unparsed; the symbol record stays this
    // token's own.
    CToken& operator=(const CToken& other);
    ~CToken() override;

    // The element part only: nothing computed is stored.
    void SerRead(CSerReader& reader) override;
    void SerWrite(CSerWriter& writer) const override;
    const char* GetClassName() const override { return kClassName; }
    // Stores the definition text without trailing blanks, tabs and line ends.
    void SetText(const std::string& text) override;

    // Unparsed and unnumbered.
    virtual void Reset();
    virtual bool IsParsed() const;
    // Sets the literal flag, then the regular-expression text.
    virtual void SetRegexText(const std::string& text, bool literal);
    virtual void SetIsLiteral(bool literal);
    virtual void SetIsSeparated(bool separated);
    virtual bool HasRegexText() const;
    // The regular-expression text or the definition text is not empty.
    virtual bool HasEvalRegexText() const;
    virtual std::string GetRegexText() const;
    // The pattern as scanners use it: a regex literal or a plain literal gets
    // word assertions "\<" and "\>" at an end that is a letter or digit (when
    // asked), a plain literal is escaped, any other pattern is returned as it is.
    virtual std::string EvalRegexText(bool wordStart, bool wordEnd) const;

    // Checks the pattern and counts its groups: the wide form when asked.
    bool ParseToken(bool wide) { return wide ? ParseWToken() : ParseToken(); }
    // True once the pattern compiled and does not match the empty text, or
    // the token turned out dynamic; a faulty pattern throws `CMVTokenError`.
    virtual bool ParseToken();
    // As `ParseToken`, with the pattern compiled for wide characters as
    // "\A(" pattern ")": the count is one higher.
    virtual bool ParseWToken();

    // The token number when the pattern matches in [first, last): with
    // `atStart` the match must begin at `first`, without it it must not;
    // else 0. `wide` selects an equivalent second form. A pattern that does
    // not compile passes Boost's `regex_error`.
    virtual int32_t Execute(std::string::const_iterator first, std::string::const_iterator last,
                            TokenMatch& matches, bool atStart, bool wide) const;
    virtual int32_t GetMatchCount() const;
    virtual void SetIgnoreCase(bool ignoreCase);
    // The option word is not 0.
    virtual bool HasLocalOptions() const;
    // The regular-expression text is a literal in pattern notation.
    virtual bool IsRegexLiteral() const;
    // The token stands for a plain literal text (a literal token).
    virtual bool IsPureLiteral() const;
    virtual bool IsLiteral() const;
    // The name begins with "_"; an empty name is an internal error.
    virtual bool IsNamedLiteral() const;
    // The plain text the token stands for (escapes resolved).
    virtual std::string GetPureLiteral() const;
    virtual bool IsSkip() const;
    virtual bool IsContained() const;
    virtual void SetIsContained(bool contained);
    virtual void SetDynamic(bool dynamic);
    virtual bool GetDynamic() const;
    // "name", blanks to 15 characters, "(", the number in width 3, " )", nine
    // blanks, then the plain literal of a literal or the pattern.
    virtual std::string GetTokenInfo() const;
    // The symbol record, refilled from the token at every call; its texts
    // stay valid until the next call or the token's end.
    virtual const morva::symbol<char>* GetSymbol() const;

    void SetSym(int32_t number);
    int32_t GetSym() const;
    bool IsSeparated() const;
    uint32_t GetRegexFlags() const;

    void ClearPartPos();
    void AddPartPos(int32_t start, int32_t length);
    // (start in the definition, length) per piece of the expression, in
    // order; a negative length marks an inserted macro expression.
    const std::vector<SPartPos>& GetPartPos() const { return m_partPos; }
    // Maps a byte offset in the regular-expression text to the offset
    // reported for an error: into the definition for a piece of it, just
    // behind the start of an inserted expression; 0 without part positions.
    int32_t GetErrorPos(uint32_t position) const;

    // The text ends with a letter or digit that no backslash precedes.
    static bool IsWordAtEnd(const std::string& text);

protected:
    // The regular-expression text when not empty, else the definition text.
    std::string EvalSource() const;
    // `body` with the word assertions that `source` asks for.
    static std::string WithWordAssertions(const std::string& source, const std::string& body,
                                          bool wordStart, bool wordEnd);
    // The information line with `tail` after the number.
    std::string TokenInfoLine(const std::string& tail) const;
    // Fills the symbol record with the given flag and last field.
    const morva::symbol<char>* FillSymbol(bool literal, int32_t groups) const;
    // The stored flags, whatever the virtual queries of a subclass answer.
    bool LiteralFlag() const { return m_literal; }
    bool ParsedFlag() const { return m_parsed; }
    bool DynamicFlag() const { return m_dynamic; }
    void MarkParsed() { m_parsed = true; }
    // `SetRegexText` of this class, for subclasses that refuse the virtual one.
    void StoreRegexText(const std::string& text, bool literal);

private:
    bool Check(bool wide);
    int32_t ExecuteNarrow(std::string::const_iterator first, std::string::const_iterator last,
                          TokenMatch& matches, bool atStart) const;
    int32_t ExecuteWide(std::string::const_iterator first, std::string::const_iterator last,
                        TokenMatch& matches, bool atStart) const;
    int32_t ExecuteOn(std::string::const_iterator first, std::string::const_iterator last,
                      TokenMatch& matches, bool atStart) const;
    void InitSymbol();

    std::string m_regexText;  // the pattern; "DYNAMIC : name" for a dynamic token
    int32_t m_number = 0;     // token number; 0: not numbered
    bool m_parsed = false;    // the pattern compiled and was counted
    bool m_separated = true;  // word assertions asked for when checking
    bool m_literal = false;   // the pattern is a literal in pattern notation
    uint32_t m_regexFlags = kDefaultRegexFlags;  // Boost.Regex syntax options
    bool m_contained = false;                    // used inside another token's definition
    int32_t m_matchCount = 1;                    // capture groups in an alternation, >= 1
    bool m_dynamic = false;                      // filled while a text is parsed
    std::vector<SPartPos> m_partPos;             // pieces of the pattern, in order

    // The symbol record and the texts it points to (copies of the name and
    // definition taken at the last `GetSymbol`).
    mutable std::string m_symbolName;
    mutable std::string m_symbolText;
    mutable morva::symbol<char> m_symbol{};
};
