// `CTokenSkip`: the numbered token of one SKIP or ANY node of a production.
//
// The compile store makes one per SKIP and ANY node, named "SKIP" or "ANY"
// followed by the node's token number, and keeps it in its table of tokens
// by number beside the project's tokens and the literal tokens. A skip token
// is a token only by number: it is never literal, contained or dynamic, its
// parse step compiles nothing and cannot fail, and its symbol record says -1
// groups. With both texts empty, as the store makes it, it adds no pattern to
// a scanner (`HasEvalRegexText` is false).
// It reports the class name "CToken"; there is no factory for it. The compile
// store owns every skip token; the node only carries the number.
#pragma once

#include <string>

#include "project/token.h"

class CTokenSkip : public CToken {
public:
    // The groups a skip token's symbol record reports.
    static constexpr int32_t kSkipGroups = -1;

    CTokenSkip(int32_t number, const std::string& name);
    ~CTokenSkip() override;

    bool HasRegexText() const override;
    bool HasEvalRegexText() const override;
    std::string GetRegexText() const override;
    // As the token's, but the text is never escaped.
    std::string EvalRegexText(bool wordStart, bool wordEnd) const override;
    using CToken::ParseToken;
    // Marks the token parsed; compiles nothing.
    bool ParseToken() override;
    bool ParseWToken() override;
    bool IsRegexLiteral() const override;
    bool IsLiteral() const override;
    std::string GetPureLiteral() const override;
    bool IsSkip() const override;
    bool IsContained() const override;
    bool GetDynamic() const override;
    // The token's line, always with the regular-expression text.
    std::string GetTokenInfo() const override;
    const morva::symbol<char>* GetSymbol() const override;
};
