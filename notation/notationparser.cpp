/*
 * Turns a rule's failed expectation into a thrown parse error and lends a parse its plug-in. The
 * reports look up names and texts, mark the state with the situation and then throw, so whoever
 * catches the error finds the state already marked. A `CParseRun` must enclose the whole parse,
 * since its destructor takes the plug-in away from the parser again.
 */
#include "notation/notationparser.h"

#include <string>

#include "foundation/mverrortexts.h"

namespace morva {

namespace {
const char* NameOr(const symbol<char>* record, const char* fallback)
{
    // A record without a name counts like no record, so the message formatting never gets a null
    // pointer from here.
    return record && record->name ? record->name : fallback;
}

// The current token's record; at the end of the input the buffer keeps no
// record, but the current token is EOF all the same.
const symbol<char>* CurrentRecord(CMV_ParseStateAbs<char>& state)
{
    if (const symbol<char>* record = state.CurrentSymbol()) return record;
    if (state.AtEnd()) return state.SymbolOf(kTokenEof);
    return nullptr;
}
}  // namespace

CNotationParser::~CNotationParser() = default;

void CNotationParser::ErrorExpected(State& state, int32_t number, const char* production,
                                    const char* symbolName)
{
    if (state.IsStopped()) return;
    // For token 8 of the rule notation, with an identifier as the current token, this gives
    // `expected: ")", found: "IDENT"`.
    const std::string text = GetErrorTextWithParams(
        kExpectedText, NameOr(state.SymbolOf(number), "???"), NameOr(CurrentRecord(state), "???"));
    state.SetState(Code(EStateCode::Expected));
    // The text is message 94 but the error carries code 35, so a handler has to compare with 35.
    throw CMV_ErrorExpected(text, state.LastPosition(), state.Position(), production, symbolName,
                            kExpectedCode);
}

void CNotationParser::ErrorUnexpected(State& state, const char* production, const char* symbolName)
{
    if (state.IsStopped()) return;
    std::string text = GetResString<CMverrortexts>(kUnexpectedText);
    if (const symbol<char>* current = CurrentRecord(state); current && current->name)
        text += std::string(": ") + current->name;
    state.SetState(Code(EStateCode::Unexpected));
    throw CMV_ErrorUnexpected(text, state.LastPosition(), state.Position(), production, symbolName,
                              kUnexpectedText);
}

void CNotationParser::ErrorStandstill(State& state, const char* production, const char* symbolName)
{
    if (state.IsStopped()) return;
    state.SetState(Code(EStateCode::NoProgress));
    throw CMV_ErrorStandstill(GetResString<CMverrortexts>(kStandstillText), state.LastPosition(),
                              state.Position(), production, symbolName, kStandstillText);
}

void CNotationParser::ErrorIncomplete(State& state, const char* production, const char* symbolName)
{
    state.SetState(Code(EStateCode::Incomplete));
    throw CMV_ErrorIncomplete(GetResString<CMverrortexts>(kIncompleteText), state.LastPosition(),
                              state.Position(), production, symbolName, kIncompleteText);
}

void CNotationParser::RaiseActionError(State& state, int id)
{
    // The state's code stays as it was; only the reports above set it.
    throw CMV_ParseError(GetResString<CMverrortexts>(id), state.LastPosition(), state.Position(),
                         state.ProductionNameText(), state.BranchNameText(), id);
}

// `m_own` is declared before `m_plugin`, so it is already set when `m_plugin` reads it; the
// declarations must keep that order.
CNotationParser::CParseRun::CParseRun(CNotationParser& parser, Plugin* plugin)
    : m_parser(parser),
      m_own(plugin ? nullptr : std::make_unique<Plugin>()),
      m_plugin(plugin ? plugin : m_own.get())
{
    m_parser.SetPlugin(m_plugin);
}

// The body runs before `m_own` is destroyed, so the parser drops a plug-in made here while it
// still exists.
CNotationParser::CParseRun::~CParseRun() { m_parser.SetPlugin(nullptr); }

}  // namespace morva
