// `CTokenLiteral`: a token that stands for one plain literal text, and
// `CFOFindLiteralText`, the search for the token of a literal text.
//
// The compile store makes a literal token for every quoted literal of a rule,
// every named literal and every project token whose pattern is a regex
// literal; a project never stores one. Its regular-expression text is the
// plain literal itself, without escapes: the literal is escaped only when a
// scanner asks for its pattern (`EvalRegexText`), and its parse step compiles
// nothing and cannot fail. It answers true to `IsLiteral` and `IsPureLiteral`,
// false to `IsRegexLiteral` and `IsContained`, and refuses `SetRegexText`
// through the virtual table: its own constructors set the text.
// Invariants: the literal flag of the base stays clear (the text is plain, not
// pattern notation). The compile store's token table owns each literal token.
#pragma once

#include <string>
#include <utility>

#include "project/token.h"

class CTokenLiteral : public CToken {
public:
    CTokenLiteral();
    CTokenLiteral(int32_t number, const std::string& name, const std::string& text);
    // The literal token of a project token whose pattern is a literal: every
    // field of the token, with the plain literal it stands for
    // (`GetPureLiteral`: its pattern's when it has one, else its definition's)
    // as definition (trailing blanks dropped) and as regular-expression text.
    explicit CTokenLiteral(const CToken& other);
    ~CTokenLiteral() override;

    // As the constructor from a token, on an existing literal token; the
    // definition text keeps trailing blanks.
    void AssignRegexLiteral(const CToken& other);

    void SetText(const std::string& text) override;
    // Always `CWhatErrorInternal` "SetRegexText for literal"; nothing changes.
    void SetRegexText(const std::string& text, bool literal) override;
    bool HasRegexText() const override;
    bool HasEvalRegexText() const override;
    std::string GetRegexText() const override;
    std::string EvalRegexText(bool wordStart, bool wordEnd) const override;
    using CToken::ParseToken;
    // Marks the token parsed (unless dynamic); compiles nothing.
    bool ParseToken() override;
    bool ParseWToken() override;
    bool IsRegexLiteral() const override;
    bool IsPureLiteral() const override;
    bool IsLiteral() const override;
    // The regular-expression text, else the definition text, unchanged.
    std::string GetPureLiteral() const override;
    bool IsContained() const override;
    bool GetDynamic() const override;
    std::string GetTokenInfo() const override;

private:
    bool MarkParsedUnlessDynamic();
};

// True for the token that stands for the literal `text`: a literal token, or
// a token whose pattern is a regex literal, whose plain literal equals the
// text, exactly or ignoring (ASCII) case. Never a skip token, a token without
// a regular-expression text or a token with a real pattern.
class CFOFindLiteralText {
public:
    CFOFindLiteralText(const std::string& text, bool caseSensitive);

    bool operator()(const CToken* token) const;
    // For searches over a name-keyed token map.
    bool operator()(const std::pair<const std::string, CToken*>& entry) const;

private:
    std::string m_text;    // the literal searched for
    bool m_caseSensitive;  // true: byte for byte; false: ASCII case ignored
};
