// Test-only: a production called from script code, standing in for the
// engine's own until the production graph runs productions.
//
// It keeps the stack of parse states as the engine does (each new state
// suspends the current one; deleting it brings that one back), records
// every operation it is asked for in `calls`, runs `body` as the
// production, and reports an exhausted stack with a parse error. A
// look-ahead state reads `lookAheadInput`; a sub-parse state the text the
// caller gives (its bytes are kept in `texts` as seen while the state lived).
// Not a production graph: `body` decides what "matching" means.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/exprprodabs.h"
#include "interpreter/variable.h"
#include "runtime/message.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"

namespace kiv_test {

class CExprProdDouble final : public itp::CExprProdAbs {
public:
    using State = morva::CMV_ParseStateAbs<char>;
    // The production: the state it runs on, the scope of its parameters, look-ahead or not.
    using Body =
        std::function<itp::CVariable(State& state, itp::CScopeBase* scope, bool lookAhead)>;

    explicit CExprProdDouble(Body body) : m_body(std::move(body)) {}

    bool IsStackExhausted() override
    {
        calls.push_back("IsStackExhausted");
        return exhausted;
    }
    void ThrowNoAheadProgress(itp::CScopeBase*, bool lookAhead) override
    {
        calls.push_back(lookAhead ? "ThrowNoAheadProgress look-ahead"
                                  : "ThrowNoAheadProgress sub-parse");
        throw morva::CMV_ParseError(
            lookAhead ? "Standstill in look ahead"
                      : "Probably infinite regress in sub-parser (stack site exceeded)",
            0, 0, "", "", lookAhead ? kStandstill : kRegress);
    }
    itp::CVariable Eval(itp::CScopeBase* scope, bool lookAhead) override
    {
        calls.push_back(lookAhead ? "Eval look-ahead" : "Eval");
        return m_body(*m_states.back()->state, scope, lookAhead);
    }
    State* NewParseState(itp::CScopeBase*) override
    {
        calls.push_back("NewParseState look-ahead");
        return Push(lookAheadInput.data(), lookAheadInput.data() + lookAheadInput.size());
    }
    State* NewParseState(const char* begin, const char* end, itp::CScopeBase*) override
    {
        calls.push_back("NewParseState " + std::string(begin, end));
        return Push(begin, end);
    }
    State* GetParseState() override
    {
        return m_states.empty() ? nullptr : m_states.back()->state.get();
    }
    void DelParseState() override
    {
        calls.push_back("DelParseState");
        if (m_states.empty()) return;
        // The caller must keep a sub-parse text alive until here.
        const SState& top = *m_states.back();
        texts.push_back(std::string(top.begin, top.end));
        m_states.pop_back();
    }

    std::vector<std::string> calls;  // the operations asked for, in order
    std::vector<std::string> texts;  // the input of each state, read when it was deleted
    std::string lookAheadInput = "ahead";
    bool exhausted = false;  // what IsStackExhausted answers
    std::size_t Depth() const { return m_states.size(); }
    // The input of the current state.
    std::string CurrentText() const
    {
        return std::string(m_states.back()->begin, m_states.back()->end);
    }

private:
    static constexpr int32_t kStandstill = 43;  // the engine's message numbers of the two reports
    static constexpr int32_t kRegress = 121;

    struct SState {
        const char* begin;
        const char* end;
        morva::CMV_ParseStatePlugin<char> plugin;
        std::unique_ptr<morva::CMV_ParseState<char>> state;
    };
    State* Push(const char* begin, const char* end)
    {
        auto entry = std::make_unique<SState>();
        entry->begin = begin;
        entry->end = end;
        entry->state = std::make_unique<morva::CMV_ParseState<char>>(&entry->plugin, begin, end);
        m_states.push_back(std::move(entry));
        return m_states.back()->state.get();
    }

    Body m_body;
    std::vector<std::unique_ptr<SState>> m_states;  // current last
};

}  // namespace kiv_test
