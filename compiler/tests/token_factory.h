// Test-only: project tokens made in code as a compilation leaves them
// (numbered, pattern computed and checked), owned by the factory, for the
// scanner parts' suites.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/token.h"
#include "project/tokenliteral.h"

class CTokenFactory {
public:
    // A pattern token; its match count is 1 plus the groups of `pattern`.
    CToken* Regex(int32_t number, const std::string& name, const std::string& pattern)
    {
        auto token = std::make_unique<CToken>(number, name, pattern);
        token->SetRegexText(pattern, false);
        token->SetSym(number);
        token->ParseToken(false);
        return Keep(std::move(token));
    }
    // A token standing for the plain text `text`.
    CToken* Literal(int32_t number, const std::string& name, const std::string& text)
    {
        auto token = std::make_unique<CTokenLiteral>(number, name, text);
        token->SetSym(number);
        return Keep(std::move(token));
    }
    // A token with neither definition nor pattern: nothing to scan for.
    CToken* Bare(int32_t number, const std::string& name)
    {
        auto token = std::make_unique<CToken>(number, name);
        token->SetSym(number);
        return Keep(std::move(token));
    }

private:
    CToken* Keep(std::unique_ptr<CToken> token)
    {
        m_tokens.push_back(std::move(token));
        return m_tokens.back().get();
    }
    std::vector<std::unique_ptr<CToken>> m_tokens;
};
