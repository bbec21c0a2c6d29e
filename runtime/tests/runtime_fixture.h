// Test-only: a small token table in the shape of a generated parser's, and a
// one-line dump of match records, shared by the runtime's scanner tests.
#pragma once

#include <string>

#include "runtime/match.h"
#include "runtime/symbol.h"

namespace morva_test {

using Symbol = morva::symbol<char>;
using Match = morva::CMV_Match<char>;

// Rows 0-6 are the fixed ones; 7.. are the tokens the tests use; the last
// row is the end row.
inline const Symbol* LookupTestSymbol(int32_t id)
{
    static const Symbol table[] = {
        morva::kFixedSymbols<char>[0],
        morva::kFixedSymbols<char>[1],
        morva::kFixedSymbols<char>[2],
        morva::kFixedSymbols<char>[3],
        morva::kFixedSymbols<char>[4],
        morva::kFixedSymbols<char>[5],
        morva::kFixedSymbols<char>[6],
        { 7, true, "if", "if", 1 },
        { 8, true, "{=", "{=", 1 },
        { 9, true, "i", "i", 1 },
        { 10, false, "IDENT", "[[:alpha:]_]\\w*", 1 },
        { 11, true, "{", "{", 1 },
        { 12, true, "ifdef", "ifdef", 1 },
        { 13, false, "VAR", "\\{([[:alpha:]_]\\w*)\\}", 2 },
        {14, false, "RANGE", "\\{\\d,?\\d?\\}", 1},
        {15, true, "BEGIN", "Begin", 1},
        {16, true, "{-", "{-", 1},
        {17, false, "SKIP17", "", 1},
        {18, false, "PLACE", "", 1},
        {19, true, "{{", "{{", 1},
        {20, false, "OTHER", "", 1},
        {21, true, "(", "(", 1},
        {22, true, "iff", "iff", 1},
        {23, false, "", "", 0},
    };
    return &table[id];
}

inline const char* KindName(morva::EMatchKind kind)
{
    switch (kind) {
    case morva::EMatchKind::Literal:
        return "lit";
    case morva::EMatchKind::Regex:
        return "rgx";
    case morva::EMatchKind::Skip:
        return "skip";
    case morva::EMatchKind::Skipped:
        return "skipped";
    case morva::EMatchKind::Eof:
        return "eof";
    case morva::EMatchKind::None:
        return "none";
    }
    return "?";
}

// "-" for an unmatched record, else "<kind> <symbol name> @<begin offset>+<length>"
// with " g<group>" for a group other than 0 and " s<skip>" for a skip number.
inline std::string Dump(const Match& m, const char* input)
{
    if (!m.m_matched) return "-";
    std::string text = std::string(KindName(m.m_kind)) + " " +
                       (m.m_symbol ? m.m_symbol->name : "null") + " @" +
                       std::to_string(m.m_begin - input) + "+" + std::to_string(m.m_length);
    if (m.m_group != 0) text += " g" + std::to_string(m.m_group);
    if (m.m_skipNo != -1) text += " s" + std::to_string(m.m_skipNo);
    return text;
}

}  // namespace morva_test
