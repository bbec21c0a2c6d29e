// Test-only: a compact one-line dump of what the analysis stored in a node,
// so that expected analysis results read as text in table rows.
//
// `DumpWords` gives the nullability bits as the letters n (node), g (graph)
// and x (next graph), each upper case once its ready bit is set (a ready
// clear bit shows as "-" upper, "." when not yet known), then the at-rule-end,
// empty-alternative and expecting-any flags and the skip, follow-skip and
// break symbols where set: "NG. end skip=7". `DumpSets` gives FIRST, debug
// FIRST and FOLLOW: "F{4 5} D{} W{1}". Both read the node only through
// public operations and never change it. Later tests extend this one dump;
// `DumpGraph` below gives a whole graph's shape, `DumpNamedSet` a token set
// with token names.
// Not for engine code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_orep.h"
#include "grammar/production_skip.h"
#include "tests/support/bset_dump.h"

inline std::string DumpWords(const CProduction& node)
{
    const CProduction::SAnalysisWords words = node.GetAnalysisWords();
    std::string text;
    const struct {
        uint32_t bit;
        char letter;
    } bits[] = {{nullable::kNode, 'n'}, {nullable::kGraph, 'g'}, {nullable::kNextGraph, 'x'}};
    for (const auto& entry : bits) {
        const bool isReady = (words.ready & entry.bit) != 0;
        if (words.nullable & entry.bit)
            text += isReady ? static_cast<char>(entry.letter - 'a' + 'A') : entry.letter;
        else
            text += isReady ? '-' : '.';
    }
    if (node.IsAtRuleEnd()) text += " end";
    if (node.HasEmptyAlternative()) text += " hasEmpty";
    if (node.IsEmptyAlternative()) text += " isEmpty";
    if (node.ExpectingAny()) text += " any";
    if (words.skipSym != -1) text += " skip=" + std::to_string(words.skipSym);
    if (words.followSkipSym != -1) text += " fskip=" + std::to_string(words.followSkipSym);
    if (words.breakSym != -1) text += " brk=" + std::to_string(words.breakSym);
    return text;
}

inline std::string DumpSets(const CProduction& node)
{
    return "F" + DumpBSet(node.GetStoredFirstSet()) + " D" + DumpBSet(node.GetDbgFirstSet()) +
           " W" + DumpBSet(node.GetFollowSet());
}

// `DumpGraph` gives a production graph on one line: each node of a chain as
// its kind, ":" and its name for calls and tokens, "@" and its source
// position, then its marks, then its children in brackets; nodes of a chain
// are separated by blanks, alternatives and IF/ELSE branches by " | ".
// Marks: "!" a loop, alternatives or IF node holds a BREAK; a counted
// repetition shows "(n,m)" (-1: open); WHILE and IF show their condition in
// quotes; a BREAK shows "->" and the kind and position of the loop it
// leaves; EXIT shows its symbol ("EXIT#5", "EXIT#4" with OK); SKIP shows
// "nf" and "nfa" for its flags. "T:a@0 ALT@4[T:b@2 | T:c@6]", for example.
inline std::string DumpGraph(const CProduction* first);

// The kind of a loop node as `DumpGraph` writes it.
inline std::string LoopKindName(const CProduction& node)
{
    switch (node.GetType()) {
    case ENodeKind::OREP:
        return "OREP";
    case ENodeKind::REP:
        return "REP";
    case ENodeKind::COUNT:
        return "COUNT";
    default:
        return "WHILE";
    }
}

inline std::string DumpNode(const CProduction& node)
{
    const auto where = [&] { return "@" + std::to_string(node.GetSourcePosition()); };
    const auto chain = [](const CProduction* child) { return "[" + DumpGraph(child) + "]"; };
    switch (node.GetType()) {
    case ENodeKind::T:
        return "T:" + node.GetName() + where();
    case ENodeKind::NT:
        return "NT:" + node.GetName() + where();
    case ENodeKind::ALT: {
        const auto& alternatives = static_cast<const CProduction_ALT&>(node);
        std::string text = "ALT" + where() + (alternatives.GetHasBreak() ? "!" : "") + "[";
        for (auto it = alternatives.begin(); it != alternatives.end(); ++it)
            text += (it == alternatives.begin() ? "" : " | ") + DumpGraph(it->second);
        return text + "]";
    }
    case ENodeKind::OPT:
        return "OPT" + where() + chain(node.GetFirstChild());
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND: {
        const auto& loop = static_cast<const CProduction_OREP&>(node);
        std::string kind = LoopKindName(node);
        if (node.GetType() == ENodeKind::COUNT) {
            const auto& count = static_cast<const CProduction_COUNT&>(node);
            const auto bound = [](uint32_t n) {
                return n == CProduction_COUNT::kNoMaximum ? std::string("-1") : std::to_string(n);
            };
            kind +=
                "(" + bound(count.GetMinLoopCount()) + "," + bound(count.GetMaxLoopCount()) + ")";
        }
        if (node.GetType() == ENodeKind::COND)
            kind += "\"" + static_cast<const CProduction_COND&>(node).GetCondition() + "\"";
        return kind + where() + (loop.GetHasBreak() ? "!" : "") + chain(node.GetFirstChild());
    }
    case ENodeKind::IF: {
        const auto& branch = static_cast<const CProduction_IF&>(node);
        return "IF\"" + branch.GetCondition() + "\"" + where() + (branch.GetHasBreak() ? "!" : "") +
               "[" + DumpGraph(branch.GetIfBranch()) + " | " + DumpGraph(branch.GetElseBranch()) +
               "]";
    }
    case ENodeKind::BR: {
        const auto& exit = static_cast<const CProduction_BR&>(node);
        if (exit.GetExit()) return "EXIT#" + std::to_string(exit.GetSym()) + where();
        std::string text = "BREAK" + where();
        if (const CProduction* loop = exit.GetLoop())
            text += "->" + LoopKindName(*loop) + "@" + std::to_string(loop->GetSourcePosition());
        return text;
    }
    case ENodeKind::SEM:
        return "SEM" + where();
    case ENodeKind::SKIP: {
        const auto& skip = static_cast<const CProduction_SKIP&>(node);
        return std::string("SKIP") + where() + (skip.GetNoFail() ? " nf" : "") +
               (skip.GetNoFailAlt() ? " nfa" : "");
    }
    case ENodeKind::ANY:
        return "ANY" + where();
    default:
        return "?" + std::to_string(Code(node.GetType())) + where();
    }
}

inline std::string DumpGraph(const CProduction* first)
{
    std::string text;
    for (const CProduction* node = first; node; node = node->GetNextSibling())
        text += (text.empty() ? "" : " ") + DumpNode(*node);
    return text;
}

// ---- names and sets of the analysis suites ----

// A token set with a name for every number `names` knows, in number order:
// "{EOF ) +}"; numbers without a name stay numbers.
inline std::string DumpNamedSet(const CBSet& set, const std::map<int32_t, std::string>& names)
{
    std::string text = "{";
    for (int32_t token = set.First(); token >= 0; token = set.Next(token)) {
        if (text.size() > 1) text += ' ';
        auto found = names.find(token);
        text += found != names.end() ? found->second : std::to_string(token);
    }
    return text + "}";
}
