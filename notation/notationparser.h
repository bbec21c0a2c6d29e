// `morva::CNotationParser`: what the engine's notation parsers share.
//
// The notation parsers (rule notation, token definitions, code sections) are
// hand-written recursive-descent parsers over the runtime's parser base. They
// report every parse error alike: a text from the parser message table in
// the current language, thrown at once as the runtime's parse-error class of
// the situation, with the offsets of the last accepted token and the rule and
// structure names the rule gave. They never look ahead, so the look-ahead
// reports do nothing; the skip-token reports stay the runtime's.
// Invariants: no parse data of its own; a report on a stopped state throws
// nothing (its first error stands), except the incomplete report.
// Ownership: the scanners of its tables (through the base); the plug-in of a
// parse belongs to the caller or to the `CParseRun` of that parse.
// Not for generated parsers of user grammars, which report through the
// engine's parse-state plug-in instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/parser.h"

namespace morva {

class CNotationParser : public CMV_Parser<char> {
public:
    using Plugin = CMV_ParseStatePlugin<char>;

    // Message ids of the parser message table the reports use.
    static constexpr int kExpectedText = 94;    // `expected: "%s", found: "%s"`
    static constexpr int kExpectedCode = 35;    // the code an expected-token error carries
    static constexpr int kUnexpectedText = 69;  // "An unexpected symbol is following"
    static constexpr int kStandstillText = 50;  // "Standstill"
    static constexpr int kIncompleteText = 38;  // "Incomplete parse"

    ~CNotationParser() override;

    // The name at `index` of a rule or structure name table; "" outside it.
    template <std::size_t N>
    static const char* NameAt(const char* const (&names)[N], int32_t index)
    {
        return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "";
    }

    void ErrorExpected(State& state, int32_t number, const char* production,
                       const char* symbolName) override;
    void ErrorExpectedLA(State&, int32_t, const char*, const char*) override {}
    void ErrorUnexpected(State& state, const char* production, const char* symbolName) override;
    void ErrorUnexpectedLA(State&, const char*, const char*) override {}
    void ErrorStandstill(State& state, const char* production, const char* symbolName) override;
    void ErrorStandstillLA(State&, const char*, const char*) override {}
    void ErrorIncomplete(State& state, const char* production, const char* symbolName) override;
    void ErrorIncompleteLA(State&, const char*, const char*) override {}

protected:
    // One parse's plug-in: the caller's, or one made for this parse alone;
    // the parser holds it as its current plug-in while the run lives.
    class [[nodiscard]] CParseRun {
    public:
        CParseRun(CNotationParser& parser, Plugin* plugin);
        ~CParseRun();
        CParseRun(const CParseRun&) = delete;
        CParseRun& operator=(const CParseRun&) = delete;
        Plugin* Get() const { return m_plugin; }

    private:
        CNotationParser& m_parser;
        std::unique_ptr<Plugin> m_own;  // made here when the caller gave none
        Plugin* m_plugin;               // the plug-in of the parse; never null
    };

    // Throws the parse error an action raises: the text of message `id` in
    // the current language, code `id`, at the last accepted token, named by
    // the state's current rule and structure.
    [[noreturn]] static void RaiseActionError(State& state, int id);
};

}  // namespace morva
