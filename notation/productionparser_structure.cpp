// The upper half of the rule notation: a production as alternatives of
// chains, groups and their repetitions, IF and WHILE with their conditions,
// BREAK, EXIT and EOF, and the BREAK lists that tie a BREAK to the loop it
// leaves. Each rule function builds its nodes bottom-up and registers each
// one in the compile store once it is complete; until then it is owned here.
#include <memory>
#include <string>
#include <utility>

#include "compiler/codata.h"
#include "foundation/limits.h"
#include "foundation/mverrortexts.h"
#include "foundation/stackguard.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_t.h"
#include "notation/productionparser.h"
#include "notation/productionparser_tables.h"

namespace morva {

using namespace rulescan;
using P = CProductionParser;

namespace {

// How deep groups, IF/WHILE bodies and condition parentheses may nest.
constexpr utl::SDepthLimit kTextNesting{"rule text nested too deeply",
                                        static_cast<std::size_t>(limits::kMaxRuleTextNesting),
                                        limits::kStackReserve};

// The tokens that start an element of a chain.
bool StartsChain(int32_t token)
{
    // These are the tokens that Chain has a case for, and the two lists must stay equal. A token
    // added only here would run into Chain's unexpected-token branch; one added only there would
    // end the chain in Alternative before Chain sees it.
    switch (token) {
    case P::kBadString:
    case P::kEofKeyword:
    case P::kBreakKeyword:
    case P::kExitKeyword:
    case P::kLParen:
    case P::kAnyKeyword:
    case P::kSkipKeyword:
    case P::kIdent:
    case P::kBothOpen:
    case P::kString:
    case P::kExternOpen:
    case P::kInternOpen:
    case P::kOptionalOpen:
    case P::kNamedLiteral:
        return true;
    default:
        return false;
    }
}

// Registers a node made here; the store owns it from then on.
template <class Node>
Node* Registered(CCoData& store, std::unique_ptr<Node>& node)
{
    // Register comes before release, so that the node is still freed if Register throws.
    // Afterwards the caller's pointer is empty and the returned one no longer owns anything.
    store.Register(node.get());
    return node.release();
}

}  // namespace

// Places the error at the token matched last rather than at the coming one. ReadNested and
// RepeatNumber rely on this: both run right after the match of the token they complain about.
void CProductionParser::ThrowAtLastToken(State& state, const std::string& text)
{
    throw CMV_ParseError(text, state.LastPosition(), state.Position(), state.ProductionNameText(),
                         state.BranchNameText(), 0);
}

// Runs read one nesting level deeper and returns what it returns, a node for groups, IF and WHILE,
// nothing for condition parentheses. All of them share the counter m_nNesting, so a group inside
// an IF inside a group is at level 3.
template <class Read>
decltype(auto) CProductionParser::ReadNested(State& state, Read&& read)
{
    // The guard has to live until read has returned, as the levels opened inside read count on top
    // of this one.
    utl::CDepthGuard nesting(m_nNesting, kTextNesting,
                             [&](const std::string& text) { ThrowAtLastToken(state, text); });
    return utl::WithStackLeft(std::forward<Read>(read));
}

// Production = Expression [ Incomplete ] .
void CProductionParser::Production(State& state)
{
    auto guard = EnterRule(state, kNone, kNone, kCanEnd, kRuleProduction, "Production");
    CProduction* node = Expression(state, kCanEnd);
    if (GetNext(state, kBrProduction, kNone, kNone, kCanEnd, "Production", "Opt0_of_Production") ==
        kRParen)
        Incomplete(state);
    // Tested only after Incomplete has run, so that a stray ")" is recorded before an empty
    // production ends the parse.
    if (!node) ThrowParseError(state, kMsgNotParsed);
    m_pProduction->SetFirstChild(node);
    if (StartsWithAction(node))
        state.AddMessageObject(CMV_Warning(GetResString<CMverrortexts>(kMsgNeedParenthesis), 0, 0,
                                           state.ProductionNameText(), state.BranchNameText(),
                                           kMsgNeedParenthesis));
}

// Incomplete = ")" .   A ")" without its "(" is recorded; what follows it
// ends the parse as incomplete.
void CProductionParser::Incomplete(State& state)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleIncomplete, "Incomplete");
    MatchNext(state, kRParen, kEnclosing, kNone, kCanEnd, "Incomplete", ")");
    AddError(state, GetResString<CMverrortexts>(kMsgMismatchedParenthesis));
}

// Expression = Alternative { "|" Alternative } .
CProduction* CProductionParser::Expression(State& state, uint8_t ruleEnd)
{
    auto guard = EnterRule(state, kRParenOnly, kNone, ruleEnd, kRuleExpression, "Expression");
    // The ALT node is made at the first "|". Thus "a b" returns a with b as its sibling, and "a b
    // | c" returns one ALT with two entries.
    CProduction* first = Alternative(state, kBarOnly, kCanEnd);
    CProduction* last = first;
    CProduction_ALT* alternatives = nullptr;
    while (GetNext(state, kBrExpression, kNone, kNone, kCanEnd, "Expression",
                   "OptRep0_of_Expression") == kBar) {
        MatchNext(state, kBar, kChainStart, kNone, kCannotEnd, "Expression", "|");
        if (!alternatives) {
            auto made = std::make_unique<CProduction_ALT>(state.LastPosition(), m_pProduction);
            alternatives = Registered(Store(), made);
            // A null first alternative is caught here only if a "|" follows. Otherwise null is
            // returned, and Production or Repeat ends the parse. The ALT already belongs to the
            // store at this point, so the throw does not lose it.
            if (!first) ThrowParseError(state, kMsgBadAlternative);
            alternatives->AddAlt(first);
        }
        CProduction* next = Alternative(state, kBarOnly, kCanEnd);
        // The message names the alternative before the empty one, which is what last is kept for:
        // in "a | b |" that is b.
        if (!next) ThrowParseError(state, kMsgBadAlternative, last->GetName());
        alternatives->AddAlt(next);
        last = next;
    }
    // Inside a group the top list is the one Subexpression opened for it. It is still open here,
    // because Repeat deals with it only after the ")".
    if (alternatives && TopListHasBreak()) alternatives->SetHasBreak(true);
    return alternatives ? alternatives : first;
}

// Alternative = ( Chain | IfExpression | WhileExpression )
//               { Chain | IfExpression | WhileExpression } .
CProduction* CProductionParser::Alternative(State& state, int32_t scanner, uint8_t ruleEnd)
{
    auto guard = EnterRule(state, scanner, kNone, ruleEnd, kRuleAlternative, "Alternative");
    CProduction* first = nullptr;
    CProduction* last = nullptr;  // the last node of the chain so far
    for (;;) {
        // The first element is required, later ones are optional. A token that starts no element
        // is therefore an error on the first pass, while afterwards it ends the chain and stays
        // unread for the caller, which expects "|", ")", ELSE or END.
        const int32_t token = GetNext(state, first ? kBrAlternativeMore : kBrAlternative, kNone,
                                      kNone, kCanEnd, "Alternative", "Alt0_of_Rep0_of_Alternative");
        CProduction* node = nullptr;
        if (token == kIf) {
            node = IfExpression(state);
        } else if (token == kWhile) {
            node = WhileExpression(state);
        } else if (StartsChain(token)) {
            node = Chain(state);
        } else if (!first) {
            ErrorUnexpected(state, "Alternative", "Alt0_of_Rep0_of_Alternative");
            return nullptr;
        } else {
            break;
        }
        // An element that gave no node is left out of the chain. If it was the first, first stays
        // null and the next pass still requires an element.
        if (!node) continue;
        if (!first)
            first = node;
        else
            last->SetNextLast(node);
        // A group without repetition hands over its whole chain.
        for (last = node; last->GetNextSibling(); last = last->GetNextSibling()) {
        }
    }
    return first;
}

// Chain = BADSTRING | EOF | BREAK | EXIT [ OK ] | SemText
//       | ( Subexpression | Any | Skip | Symbol { SymbolAction } ) Repeat .
CProduction* CProductionParser::Chain(State& state)
{
    auto guard = EnterRule(state, kChainStart, kNone, kCanEnd, kRuleChain, "Chain");
    if (state.CurrentId() == -1) ReportError(state, kMsgEmptyAlternative);
    const int32_t token = GetNext(state, kBrChain, kNone, kNone, kCanEnd, "Chain", "Alt0_of_Chain");
    switch (token) {
    case kBadString:
        MatchNext(state, kBadString, kEnclosing, kNone, kCanEnd, "Chain", "BADSTRING");
        // This ends the parse, so control does not run on into the EOF case.
        ThrowParseError(state, kMsgOpenLiteral);
    case kEofKeyword:
        MatchNext(state, kEofKeyword, kEnclosing, kNone, kCanEnd, "Chain", "EOF");
        // EOF, BREAK, EXIT and code blocks return directly and do not pass through Repeat. A "*"
        // behind one of them stays unread and ends the chain in Alternative.
        return Store().NewEOF(state.LastPosition(), m_pProduction);
    case kBreakKeyword: {
        MatchNext(state, kBreakKeyword, kEnclosing, kNone, kCanEnd, "Chain", "BREAK");
        auto made = std::make_unique<CProduction_BR>(state.LastPosition(), m_pProduction, "BREAK",
                                                     /*exit=*/false, /*ok=*/true);
        made->SetSym(kTokenBreak);
        CProduction_BR* node = Registered(Store(), made);
        // The loop node does not exist yet, as loops are built after their bodies. The BREAK waits
        // in the innermost list until AssignBreakLoop is called with the loop. Groups open a list
        // too, so a BREAK in a group without repetition is not reported at this point.
        if (m_BreakLists.empty())
            ReportError(state, kMsgBreakOutsideLoop);
        else
            m_BreakLists.back().push_back(node);
        return node;
    }
    case kExitKeyword: {
        MatchNext(state, kExitKeyword, kOkOnly, kNone, kCanEnd, "Chain", "EXIT");
        auto made = std::make_unique<CProduction_BR>(state.LastPosition(), m_pProduction, "EXIT",
                                                     /*exit=*/true, /*ok=*/false);
        made->SetSym(kTokenExitErr);
        CProduction_BR* node = Registered(Store(), made);
        // EXIT starts out as the error exit; an OK behind it changes both the flag and the symbol.
        // The node is already registered by then, so it is changed through the plain pointer. An
        // EXIT goes into no BREAK list.
        if (GetNext(state, kBrExit, kNone, kNone, kCanEnd, "Chain", "Opt0_of_Alt0_of_Chain") ==
            kOk) {
            MatchNext(state, kOk, kEnclosing, kNone, kCanEnd, "Chain", "OK");
            node->SetOk();
            node->SetSym(kTokenExitOk);
        }
        return node;
    }
    case kBothOpen:
    case kExternOpen:
    case kInternOpen:
    case kOptionalOpen: {
        // SemText supplies text, flags and position together. The position is taken from there
        // because LastPosition belongs to whichever token the block matched last.
        const SCodeText code = SemText(state, kEnclosing, kNone, m_bInterpretable, m_bExportable);
        auto made = std::make_unique<CProduction_SEM>(code.position, m_pProduction, code.text);
        CProduction_SEM* node = Registered(Store(), made);
        node->SetInterpretable(code.interpretable);
        node->SetExportable(code.exportable);
        return node;
    }
    case kLParen:
    case kAnyKeyword:
    case kSkipKeyword:
    case kIdent:
    case kString:
    case kNamedLiteral:
        break;
    default:
        ErrorUnexpected(state, "Chain", "Alt0_of_Chain");
        return nullptr;
    }
    CProduction* factor = nullptr;
    // The token has not been consumed, so this second look meets the same one, now among the
    // elements that may be repeated.
    switch (
        GetNext(state, kBrChainFactor, kNone, kNone, kCanEnd, "Chain", "Alt1_of_Alt0_of_Chain")) {
    case kLParen:
        // Subexpression is an argument and so has finished, ")" included, before Repeat starts. It
        // leaves one BREAK list open, which Repeat takes care of because isGroup is true.
        return Repeat(state, Subexpression(state), /*isGroup=*/true);
    case kAnyKeyword:
        factor = Any(state);
        break;
    case kSkipKeyword:
        factor = Skip(state);
        break;
    default: {
        factor = Symbol(state);
        std::string actions;
        // The actions are read before Repeat and set on the symbol itself, so in "a.Push(x)*" the
        // action belongs to a and not to the loop around it. They are consumed even when the
        // symbol gave no node.
        while (GetNext(state, kBrChainSymbolAction, kNone, kNone, kCanEnd, "Chain",
                       "OptRep0_of_Alt1_of_Alt0_of_Chain") == kDot)
            actions += SymbolAction(state);
        if (!actions.empty() && factor) factor->SetActionText(actions);
        break;
    }
    }
    return Repeat(state, factor, /*isGroup=*/false);
}

// Subexpression = "(" Expression ")" .
CProduction* CProductionParser::Subexpression(State& state)
{
    auto guard = EnterRule(state, kRepeatOps, kNone, kCanEnd, kRuleSubexpression, "Subexpression");
    MatchNext(state, kLParen, kChainStart, kNone, kCannotEnd, "Subexpression", "(");
    return ReadNested(state, [&] {
        // Whether the group is a loop is known only from what follows its ")". The list is
        // therefore opened for every group and outlives this function; Repeat merges it outwards
        // or assigns it to the loop.
        m_BreakLists.emplace_back();
        // The text may not end inside the group because a ")" is still due, hence kCannotEnd where
        // Production passes kCanEnd.
        CProduction* node = Expression(state, kCannotEnd);
        MatchNext(state, kRParen, kEnclosing, kNone, kCanEnd, "Subexpression", ")");
        return node;
    });
}

// Repeat = [ "?" | "*" | "+" | "{" NUMBER [ "," [ NUMBER ] ] "}" ] .
CProduction* CProductionParser::Repeat(State& state, CProduction* factor, bool isGroup)
{
    auto guard = EnterRule(state, kEnclosing, kNone, kCanEnd, kRuleRepeat, "Repeat");
    // Nulls from Symbol and from a group's Expression arrive here and end the parse, so the nodes
    // built below have a child.
    if (!factor) ThrowParseError(state, kMsgEmptyNode);
    const auto option = [&](int32_t position) -> CProduction* {
        auto made = std::make_unique<CProduction_OPT>(factor, position, m_pProduction);
        CProduction_OPT* node = Registered(Store(), made);
        // An option is no loop: a BREAK in "( a BREAK )?" leaves the loop around the group, so the
        // list is merged outwards.
        if (isGroup) MergeBreakList(state);
        return node;
    };
    // Takes the pointer by value because Registered empties it, and is generic because three node
    // classes come through here. Without isGroup no list was opened for the factor, and assigning
    // one would take the BREAKs of the surrounding group or WHILE.
    const auto loop = [&](auto made) -> CProduction* {
        auto* node = Registered(Store(), made);
        if (isGroup) AssignBreakLoop(node);
        return node;
    };
    switch (GetNext(state, kBrRepeat, kNone, kNone, kCanEnd, "Repeat", "Alt0_of_Repeat")) {
    case kQuestion:
        MatchNext(state, kQuestion, kEnclosing, kNone, kCanEnd, "Repeat", "?");
        return option(state.LastPosition());
    case kStar:
        MatchNext(state, kStar, kEnclosing, kNone, kCanEnd, "Repeat", "*");
        return loop(std::make_unique<CProduction_OREP>(factor, state.LastPosition(), m_pProduction,
                                                       ENodeKind::OREP));
    case kPlus:
        MatchNext(state, kPlus, kEnclosing, kNone, kCanEnd, "Repeat", "+");
        return loop(std::make_unique<CProduction_REP>(factor, state.LastPosition(), m_pProduction,
                                                      ENodeKind::REP));
    case kLBrace: {
        MatchNext(state, kLBrace, kNumberOnly, kNone, kCannotEnd, "Repeat", "{");
        const uint32_t least = RepeatNumber(state, kCommaOrClose);
        // "{3}" gives 3 and 3, "{2,5}" gives 2 and 5, and "{2,}" gives 2 and kNoMaximum, since the
        // comma lifts the upper bound until a second number sets it.
        uint32_t most = least;
        if (GetNext(state, kBrRepeatComma, kNone, kNone, kCannotEnd, "Repeat",
                    "Opt0_of_Alt0_of_Repeat") == kComma) {
            MatchNext(state, kComma, kNumberOrClose, kNone, kCannotEnd, "Repeat", ",");
            most = CProduction_COUNT::kNoMaximum;
            if (GetNext(state, kBrRepeatUpper, kNone, kNone, kCannotEnd, "Repeat",
                        "Opt1_of_Opt0_of_Alt0_of_Repeat") == kNumber)
                most = RepeatNumber(state, kRBraceOnly);
        }
        MatchNext(state, kRBrace, kEnclosing, kNone, kCanEnd, "Repeat", "}");
        const int32_t position = state.Position();
        // Counts that equal an operator get that operator's node: "{0,1}" becomes the same kind as
        // "?" and "{1,}" the same as "+". The rest become COUNT nodes, "{0,}" and "{1}" included.
        if (least == 0 && most == 1) return option(position);
        if (least == 1 && most == CProduction_COUNT::kNoMaximum)
            return loop(
                std::make_unique<CProduction_REP>(factor, position, m_pProduction, ENodeKind::REP));
        return loop(std::make_unique<CProduction_COUNT>(factor, position, m_pProduction, least,
                                                        most, ENodeKind::COUNT));
    }
    default:
        // Without a repetition no node is added. The factor goes back with its siblings, and the
        // BREAKs of a group pass to the list outside it.
        if (isGroup) MergeBreakList(state);
        return factor;
    }
}

// NUMBER, read with a leading 0 as octal. A number past the limit, or an
// octal one with the digit 8 or 9, would otherwise become another count.
uint32_t CProductionParser::RepeatNumber(State& state, int32_t nextScanner)
{
    MatchNext(state, kNumber, nextScanner, kNone, kCannotEnd, "Repeat", "NUMBER");
    const std::string digits = state.str();
    // A single "0" is decimal; the leading 0 counts only with further digits behind it.
    const bool octal = digits.size() > 1 && digits[0] == '0';
    const uint64_t base = octal ? 8 : 10;
    uint64_t value = 0;
    for (const char digit : digits) {
        const auto d = static_cast<uint64_t>(digit - '0');
        // "012" runs through 0 and 1 to 10. "018" stops at the 8, which is not below the base. A
        // character below '0' would wrap to a huge unsigned value and be refused here as well.
        if (d >= base) ThrowAtLastToken(state, "repetition count is no octal number: " + digits);
        value = value * base + d;
        // Tested after each digit, so value is within the limit before the next multiplication and
        // a long row of digits cannot overflow it. The cast at the end relies on the limit fitting
        // into 32 bits.
        if (value > limits::kMaxRepetitionCount)
            ThrowAtLastToken(
                state, utl::LimitText("repetition count too large", limits::kMaxRepetitionCount));
    }
    return static_cast<uint32_t>(value);
}

// IfExpression = IF "(" Condition Alternative [ ELSE Alternative ] END .
CProduction* CProductionParser::IfExpression(State& state)
{
    auto guard = EnterRule(state, kChainStart, kNone, kCanEnd, kRuleIfExpression, "IfExpression");
    MatchNext(state, kIf, kLParenOnly, kNone, kCannotEnd, "IfExpression", "IF");
    // Taken now so that the node gets the position of IF; by the time it is built, the token
    // matched last is END.
    const int32_t position = state.LastPosition();
    return ReadNested(state, [&] { return IfExpressionRest(state, position); });
}

// The rest of an IfExpression after IF, one level of nesting deeper.
CProduction* CProductionParser::IfExpressionRest(State& state, int32_t position)
{
    MatchNext(state, kLParen, kLParenOnly, kSkipScanCondition, kCannotEnd, "IfExpression", "(");
    // The token after the condition is read with ELSE and END admitted
    // besides the starts of a branch (through this rule's own record): a
    // missing branch then meets the keyword, not an identifier "END".
    const std::string condition = Condition(state, kElseOrEnd, kCanEnd);
    CProduction* ifBranch = Alternative(state, kElseOrEnd, kCannotEnd);
    // Stays null without an ELSE and is handed to the node like that. The IF branch, by contrast,
    // must exist.
    CProduction* elseBranch = nullptr;
    if (GetNext(state, kBrIfElse, kNone, kNone, kCannotEnd, "IfExpression",
                "Opt0_of_IfExpression") == kElse) {
        MatchNext(state, kElse, kChainStart, kNone, kCannotEnd, "IfExpression", "ELSE");
        elseBranch = Alternative(state, kEndOnly, kCannotEnd);
    }
    MatchNext(state, kEnd, kEnclosing, kNone, kCanEnd, "IfExpression", "END");
    auto made = std::make_unique<CProduction_IF>(position, m_pProduction, condition);
    made->SetInterpretable(true);
    made->SetExportable(true);
    // An IF opens no BREAK list of its own. A BREAK in a branch sits in the list of the
    // surrounding group or WHILE, and that list is the one asked here.
    if (TopListHasBreak()) made->SetHasBreak(true);
    if (!ifBranch) ThrowParseError(state, kMsgEmptyNode, "IF");
    made->SetIfBranch(ifBranch);
    made->SetElseBranch(elseBranch);
    return Registered(Store(), made);
}

// WhileExpression = WHILE "(" Condition Alternative END .
CProduction* CProductionParser::WhileExpression(State& state)
{
    auto guard =
        EnterRule(state, kChainStart, kNone, kCanEnd, kRuleWhileExpression, "WhileExpression");
    MatchNext(state, kWhile, kLParenOnly, kNone, kCannotEnd, "WhileExpression", "WHILE");
    const int32_t position = state.LastPosition();
    return ReadNested(state, [&] { return WhileExpressionRest(state, position); });
}

// The rest of a WhileExpression after WHILE, one level of nesting deeper.
CProduction* CProductionParser::WhileExpressionRest(State& state, int32_t position)
{
    MatchNext(state, kLParen, kLParenOnly, kSkipScanCondition, kCannotEnd, "WhileExpression", "(");
    // END admitted after the condition, as for IF.
    const std::string condition = Condition(state, kEndOnly, kCanEnd);
    // A WHILE is known to be a loop from the start, so it opens its list itself and has it
    // assigned below without Repeat. The list must be open before the body is read, or the BREAKs
    // in it would go to an outer loop.
    m_BreakLists.emplace_back();
    CProduction* body = Alternative(state, kEndOnly, kCannotEnd);
    MatchNext(state, kEnd, kEnclosing, kNone, kCanEnd, "WhileExpression", "END");
    if (!body) ThrowParseError(state, kMsgEmptyNode);
    auto made = std::make_unique<CProduction_COND>(body, position, m_pProduction, condition);
    made->SetInterpretable(true);
    made->SetExportable(true);
    // The loop is handed over by its plain address, which stays the same when Registered passes
    // ownership to the store.
    AssignBreakLoop(made.get());
    return Registered(Store(), made);
}

// Condition = { "(" Condition_Internals | SKIP20 }+ ")" .
// Entered after the opening "(", whose request already passed skip scanner 0.
std::string CProductionParser::Condition(State& state, int32_t scanner, uint8_t ruleEnd)
{
    auto guard = EnterRule(state, scanner, kNone, ruleEnd, kRuleCondition, "Condition");
    // The condition is cut from the source between this position and the closing ")", so nothing
    // is collected while reading. For "IF(x > (y + 1))" the result is "x > (y + 1)", inner
    // parentheses included and outer ones not.
    const int32_t from = state.NextPosition();
    for (bool first = true;; first = false) {
        const int32_t token = GetNext(state, kBrCondition, kParens, kSkipScanCondition, kCannotEnd,
                                      "Condition", "Alt0_of_Rep0_of_Condition");
        if (token == kLParen) {
            MatchNext(state, kLParen, kParens, kSkipScanInnerCondition, kCannotEnd, "Condition",
                      "(");
            ConditionInternals(state, kSkipScanCondition);
        } else if (token == kSkipCondition) {
            MatchSkip(state, kSkipCondition, "Condition", "SKIP20");
        } else if (first) {
            // At least one part is required: "()" is reported and gives an empty condition, with
            // the ")" left unmatched.
            ErrorUnexpected(state, "Condition", "Alt0_of_Rep0_of_Condition");
            return std::string();
        } else {
            break;
        }
    }
    MatchNext(state, kRParen, kEnclosing, kNone, kCanEnd, "Condition", ")");
    return state.TextBetween(from, state.LastPosition());
}

// Condition_Internals = { "(" Condition_Internals | SKIP50 } ")" .
void CProductionParser::ConditionInternals(State& state, int32_t skip)
{
    // The caller has already matched the "(". The skip scanner it passes is that of its own level,
    // for the text behind the inner ")": Condition passes kSkipScanCondition, the recursion below
    // kSkipScanInnerCondition.
    auto guard =
        EnterRule(state, kParens, skip, kCannotEnd, kRuleConditionInternals, "Condition_Internals");
    // Each inner parenthesis is one level deeper. In "IF((a))" the IF takes one level and the
    // inner pair a second; the pair belonging to the IF itself takes none.
    ReadNested(state, [&] { ConditionInternalsRest(state); });
}

// What Condition_Internals holds, one level of nesting deeper.
void CProductionParser::ConditionInternalsRest(State& state)
{
    // There is no test for a first part as in Condition, so empty inner parentheses are accepted,
    // as in the condition "f()".
    for (;;) {
        const int32_t token =
            GetNext(state, kBrConditionInternals, kParens, kSkipScanInnerCondition, kCannotEnd,
                    "Condition_Internals", "Alt0_of_OptRep0_of_Condition_Internals");
        if (token == kLParen) {
            MatchNext(state, kLParen, kParens, kSkipScanInnerCondition, kCannotEnd,
                      "Condition_Internals", "(");
            ConditionInternals(state, kSkipScanInnerCondition);
        } else if (token == kSkipInnerCondition) {
            MatchSkip(state, kSkipInnerCondition, "Condition_Internals", "SKIP50");
        } else {
            break;
        }
    }
    // Each level consumes the ")" that belongs to the "(" its caller matched, which keeps the
    // pairs balanced through the recursion.
    MatchNext(state, kRParen, kEnclosing, kNone, kCanEnd, "Condition_Internals", ")");
}

// Looks along the top chain for the first code block or ALT. A code block found first gives false;
// an ALT gives true if its first alternative begins with a code block. With a block written as S,
// "S a | b" and "a (S | b)" give true, "S (S | b)" gives false. Later alternatives are not looked
// at.
bool CProductionParser::StartsWithAction(const CProduction* node)
{
    for (; node; node = node->GetNextSibling()) {
        if (node->GetType() == ENodeKind::SEM) return false;
        if (node->GetType() == ENodeKind::ALT) {
            const auto* alternatives = static_cast<const CProduction_ALT*>(node);
            // The second member of an entry is the first node of that alternative. It is
            // dereferenced without a test, which relies on Expression refusing null alternatives
            // before AddAlt.
            return alternatives->begin() != alternatives->end() &&
                   alternatives->begin()->second->GetType() == ENodeKind::SEM;
        }
    }
    return false;
}

}  // namespace morva
