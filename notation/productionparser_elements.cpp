// The elements of a chain: identifiers (tokens first, then productions),
// quoted and named literals, parameter texts and their check against the
// declaration, symbol actions, SKIP, ANY and the four kinds of code block.
#include <memory>

#include "compiler/codata.h"
#include "foundation/mverrortexts.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "notation/productionparser.h"
#include "notation/productionparser_tables.h"
#include "persistence/optionsprod.h"
#include "project/memberfunction.h"
#include "project/token.h"

namespace morva {

using namespace rulescan;
using P = CProductionParser;

namespace {

// A token has an action when its consequence holds more than line ends.
bool HasAction(const std::string& consequence)
{
    // An empty text gives npos too and so has no action. A single blank already counts as one:
    // "\r\n" is no action, " \r\n" is.
    return consequence.find_first_not_of("\r\n") != std::string::npos;
}

std::string TrimRightBlanks(std::string text)
{
    // For a text of blanks alone the search gives npos and the whole text is erased. In "Push(x)
    // \n" the last other character is at index 6, so the text is cut to its first 7 characters.
    const std::size_t last = text.find_last_not_of(" \t\n\r");
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

}  // namespace

// Symbol = Ident | String | NamedLiteral .
CProduction* CProductionParser::Symbol(State& state)
{
    auto guard = EnterRule(state, kAfterSymbol, kNone, kCanEnd, kRuleSymbol, "Symbol");
    // GetNext looks at the coming token without consuming it. The rule chosen here matches the
    // same token again with MatchNext, so nothing may consume it in between.
    switch (GetNext(state, kBrSymbol, kNone, kNone, kCanEnd, "Symbol", "Alt0_of_Symbol")) {
    case kIdent:
        return Ident(state);
    case kString:
        return String(state);
    case kNamedLiteral:
        return NamedLiteral(state);
    default:
        ErrorUnexpected(state, "Symbol", "Alt0_of_Symbol");
        // Chain passes this null on to Repeat, which ends the parse with kMsgEmptyNode.
        return nullptr;
    }
}

// Ident = IDENT [ Parameter ] .   A token of the name first, else a call.
CProduction* CProductionParser::Ident(State& state)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleIdent, "Ident");
    MatchNext(state, kIdent, kBracket, kNone, kCanEnd, "Ident", "IDENT");
    // Name and position are copied before the optional parameter is read, because Parameter
    // matches further tokens and both calls answer for the token matched last.
    const std::string name = state.str();
    const int32_t position = state.LastPosition();
    CProduction* node = nullptr;
    const CFunctionScript* declared = nullptr;
    // Stays null for a token. SetCallParams reads null as "node is a CProduction_T" and anything
    // else as "node is a CProduction_NT", so node and called must be set as a pair.
    CProduction_LINK* called = nullptr;
    if (CToken* token = Store().FindToken(name)) {
        Store().AddSubDataToken(token);
        CProduction_T* terminal = Store().NewTermVal(position, m_pProduction, token);
        terminal->SetParentLink(m_pProduction);
        terminal->SetSourcePosition(position);
        if (HasAction(token->GetCsqu())) {
            // A member function already known under the token's name is reused; one is declared
            // from the token when the store finds none.
            CMemberFunction* function = Store().FindMemberFunction(name);
            if (!function) function = Store().DeclareMemberFunction(token);
            terminal->SetCsqu(token->GetCsqu());
            terminal->SetMemberFunction(function);
        }
        node = terminal;
        declared = token;
    } else {
        called = Store().FindRepositoryLink(name);
        // A name that is neither a token nor a repository link ends the parse, so called is not
        // null from here on.
        if (!called) ThrowParseError(state, kMsgUnknownSymbol, name);
        Store().AddTempLink(called);
        Store().AddDependency(m_pProduction->GetName(), name);
        CProduction_NT* call = Store().NewNTermVal(position, name, called);
        call->SetParentLink(m_pProduction);
        call->SetSourcePosition(position);
        node = call;
        declared = called;
    }
    SParams params;
    if (GetNext(state, kBrIdent, kNone, kNone, kCanEnd, "Ident", "Opt0_of_Ident") == kLBracket)
        params = Parameter(state);
    // Also called when no bracket followed. The empty params are how a call that leaves out its
    // declared parameters is noticed.
    SetCallParams(state, node, params, *declared, called);
    return node;
}

// NamedLiteral = NAMED_LITERAL [ Parameter ] .
CProduction* CProductionParser::NamedLiteral(State& state)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleNamedLiteral, "NamedLiteral");
    MatchNext(state, kNamedLiteral, kBracket, kNone, kCanEnd, "NamedLiteral", "NAMED_LITERAL");
    const std::string name = state.str();
    const int32_t position = state.LastPosition();
    CToken* token = Store().DeclareNamedLiteral(name, position, m_bCaseSensitive);
    CProduction_T* node = nullptr;
    if (token) {
        node = Store().NewTermVal(position, m_pProduction, token);
        node->SetParentLink(m_pProduction);
        node->SetSourcePosition(position);
    } else {
        ReportError(state, kMsgNoNamedLiteral);
    }
    // A parameter is read even when no token could be declared; otherwise its "[" would be left
    // for the rules that follow.
    SParams params;
    if (GetNext(state, kBrNamedLiteral, kNone, kNone, kCanEnd, "NamedLiteral",
                "Opt0_of_NamedLiteral") == kLBracket)
        params = Parameter(state);
    // node is set exactly when token is not null, so this test also covers the dereference of
    // token.
    if (node) SetCallParams(state, node, params, *token, nullptr);
    return node;
}

// String = STRING .   A quoted literal; it takes no parameters.
CProduction* CProductionParser::String(State& state)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleString, "String");
    MatchNext(state, kString, kEnclosing, kNone, kCanEnd, "String", "STRING");
    const std::string text = state.str();
    const int32_t position = state.LastPosition();
    // The text still has its two quotes: an empty literal has size 2, one with a single character
    // has size 3.
    if (text.size() == 2) ReportError(state, kMsgEmptyLiteral);
    CToken* token = Store().DeclareToken(text, position, m_bCaseSensitive);
    // Unlike in Ident, the consequence and a member function are not set on the node here; the
    // action of such a token just brings the warning.
    if (HasAction(token->GetCsqu())) ReportWarning(state, kMsgLiteralWithAction, token->GetName());
    CProduction_T* node = Store().NewTermVal(position, m_pProduction, token);
    node->SetParentLink(m_pProduction);
    node->SetSourcePosition(position);
    return node;
}

// Stores the parameter texts of one call at its node and checks them against the declaration.
// Without declared parameters, exported text is a mismatch while interpreted text alone is
// accepted. With declared parameters, either kind of text is enough and having none is a mismatch.
void CProductionParser::SetCallParams(State& state, CProduction* node, const SParams& params,
                                      const CFunctionScript& declared, CProduction_LINK* called)
{
    const bool hasDeclaration = declared.HasParams();
    // A mismatch inside a look-ahead production is only a warning, and only
    // for calls whose production asks for it; on a token it is passed over.
    const auto mismatch = [&] {
        if (!m_bIsLookAhead) ThrowParseError(state, kMsgParamMismatch);
        if (called &&
            called->TestTotalOption(static_cast<uint32_t>(EProdOption::PossibleAttrMismatchWarning),
                                    m_bPossibleAttrMismatchWarning))
            ReportWarning(state, kMsgParamMismatchLookAhead);
    };
    CMVErrorData* errors = Store().GetErrorData();
    // Each text is stored for one side, the second flag being the opposite of the first. A call
    // with both texts therefore comes through here twice, interpreted text first.
    const auto store = [&](const std::string& text, bool interpretable) {
        if (called)
            static_cast<CProduction_NT*>(node)->SetParameterExpr(text, interpretable,
                                                                 !interpretable, errors);
        else
            static_cast<CProduction_T*>(node)->SetParameterExpr(text, interpretable, !interpretable,
                                                                errors);
    };
    bool given = false;
    if (!params.interpreted.empty()) {
        store(params.interpreted, true);
        node->SetInterpretable(true);
        given = true;
    }
    if (!params.exported.empty()) {
        // mismatch returns only inside a look-ahead production; there the text is stored in spite
        // of the missing declaration.
        if (!hasDeclaration) mismatch();
        store(params.exported, false);
        node->SetExportable(true);
        given = true;
    }
    // This test needs a declaration and the one above needs its absence, so a call raises at most
    // one mismatch.
    if (hasDeclaration && !given) mismatch();
}

// SymbolAction = "." IDENT "(" Condition .
// "a.Push(x)" becomes the action "xState.Push(x); " of the symbol a.
std::string CProductionParser::SymbolAction(State& state)
{
    auto guard = EnterRule(state, kAfterSymbol, kNone, kCanEnd, kRuleSymbolAction, "SymbolAction");
    MatchNext(state, kDot, kIdentOnly, kNone, kCannotEnd, "SymbolAction", ".");
    // Taken after the "." has been matched and before the name is, so that the text cut out below
    // begins with the name.
    const int32_t from = state.NextPosition();
    MatchNext(state, kIdent, kLParenOnly, kNone, kCannotEnd, "SymbolAction", "IDENT");
    MatchNext(state, kLParen, kLParenOnly, kSkipScanCondition, kCannotEnd, "SymbolAction", "(");
    // The result is dropped because it lacks the name and the outer parentheses; the call is cut
    // from the source text instead. The closing "; " lets Chain join several actions:
    // "a.Push(x).Pop(y)" gives "xState.Push(x); xState.Pop(y); ".
    Condition(state, kEnclosing, kCanEnd);
    // Up to the closing ")" itself: a comment after it is no part of the call.
    return "xState." + TrimRightBlanks(state.TextBetween(from, state.Position())) + "; ";
}

// Parameter = "[" ParamText "]" .
CProductionParser::SParams CProductionParser::Parameter(State& state)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleParameter, "Parameter");
    MatchNext(state, kLBracket, kParamStart, kSkipScanParameter, kCannotEnd, "Parameter", "[");
    SParams params = ParamText(state);
    // ParamText stops at the first token that is neither plain text nor a code opening and leaves
    // it unread, so it is here that a missing "]" shows.
    MatchNext(state, kRBracket, kEnclosing, kNone, kCanEnd, "Parameter", "]");
    return params;
}

// ParamText = { SKIP56 | SemText } .
CProductionParser::SParams CProductionParser::ParamText(State& state)
{
    auto guard =
        EnterRule(state, kParamEnd, kSkipScanParameter, kCannotEnd, kRuleParamText, "ParamText");
    SParams params;
    for (;;) {
        const int32_t token = GetNext(state, kBrParamText, kParamStart, kSkipScanParameter,
                                      kCannotEnd, "ParamText", "Alt0_of_OptRep0_of_ParamText");
        if (token == kSkipParameter) {
            MatchSkip(state, kSkipParameter, "ParamText", "SKIP56");
            const std::string text = state.str();
            // Plain text follows the flags of the production, a code block the flags that SemText
            // returns for it. Take a production with both flags and the parts "a", a block "b"
            // that is exportable only, and "c": interpreted becomes "ac" and exported "abc", both
            // in source order.
            if (m_bInterpretable) params.interpreted += text;
            if (m_bExportable) params.exported += text;
        } else if (IsCodeOpening(token)) {
            const SCodeText code =
                SemText(state, kCodeOpen, kSkipScanParameter, m_bInterpretable, m_bExportable);
            if (code.interpretable) params.interpreted += code.text;
            if (code.exportable) params.exported += code.text;
        } else {
            break;
        }
    }
    return params;
}

// A code block inside another ends the parse.
void CProductionParser::RaiseNestedBlock(State& state) { ThrowParseError(state, kMsgNestedCode); }

// Any = ANY .
CProduction* CProductionParser::Any(State& state)
{
    auto guard = EnterRule(state, kRepeatOps, kNone, kCanEnd, kRuleAny, "Any");
    MatchNext(state, kAnyKeyword, kEnclosing, kNone, kCanEnd, "Any", "ANY");
    // The pointer owns the node until Register has returned, so an exception from Declare or
    // Register still frees it.
    auto node = std::make_unique<CProduction_ANY>(state.LastPosition(), m_pProduction, "");
    Store().Declare(node.get());
    Store().Register(node.get());
    return node.release();
}

// Skip = SKIP [ "[" ( "F" | "NFA" | "NF" ) "]" ] [ ANY ] .
CProduction* CProductionParser::Skip(State& state)
{
    auto guard = EnterRule(state, kRepeatOps, kNone, kCanEnd, kRuleSkip, "Skip");
    MatchNext(state, kSkipKeyword, kSkipOptions, kNone, kCanEnd, "Skip", "SKIP");
    // Held here while the options are read, as a wrong option can end the parse before Register is
    // reached.
    auto node = std::make_unique<CProduction_SKIP>(state.LastPosition(), m_pProduction, "",
                                                   ENodeKind::SKIP);
    Store().Declare(node.get());
    if (GetNext(state, kBrSkipBracket, kNone, kNone, kCanEnd, "Skip", "Opt0_of_Skip") ==
        kLBracket) {
        MatchNext(state, kLBracket, kSkipFlags, kNone, kCannotEnd, "Skip", "[");
        const int32_t flag =
            GetNext(state, kBrSkipFlags, kNone, kNone, kCannotEnd, "Skip", "Alt0_of_Opt0_of_Skip");
        if (flag != kF && flag != kNfa && flag != kNf)
            ErrorUnexpected(state, "Skip", "Alt0_of_Opt0_of_Skip");
        MatchNext(state, flag, kParamEnd, kNone, kCannotEnd, "Skip",
                  flag == kF     ? "F"
                  : flag == kNfa ? "NFA"
                                 : "NF");
        // "NF" sets the first flag, "NFA" the second and "F" clears both, so the two are not set
        // together. Without brackets neither setter is called and the node keeps the values it was
        // built with.
        node->SetNoFail(flag == kNf);
        node->SetNoFailAlt(flag == kNfa);
        MatchNext(state, kRBracket, kAnyOnly, kNone, kCanEnd, "Skip", "]");
    }
    // An ANY after SKIP is consumed and reported, but gives no node: "SKIP ANY" yields the SKIP
    // node alone. Left unread, the ANY would start the next element of the chain in Alternative.
    if (GetNext(state, kBrSkipAny, kNone, kNone, kCanEnd, "Skip", "Opt1_of_Skip") == kAnyKeyword) {
        MatchNext(state, kAnyKeyword, kEnclosing, kNone, kCanEnd, "Skip", "ANY");
        ReportError(state, kMsgSkipAny);
    }
    Store().Register(node.get());
    return node.release();
}

}  // namespace morva
