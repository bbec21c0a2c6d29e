// Test-only: a compact one-line dump of what the analysis stored in a node,
// so that expected analysis results read as text in table rows.
//
// `DumpWords` gives the nullability bits as the letters n (node), g (graph)
// and x (next graph), each upper case once its ready bit is set (a ready
// clear bit shows as "-" upper, "." when not yet known), then the at-rule-end,
// empty-alternative and expecting-any flags and the skip, follow-skip and
// break symbols where set: "NG. end skip=7". `DumpSets` gives FIRST, debug
// FIRST and FOLLOW: "F{4 5} D{} W{1}". Both read the node only through
// public operations and never change it. Later tests extend this one dump.
// Not for engine code.
#pragma once

#include <string>

#include "grammar/production.h"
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
