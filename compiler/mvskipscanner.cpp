/*
 * Builds the pattern by which a SKIP node finds where the skipped text ends, and records which
 * capture group stands for which stop token. Parse drives the work: it sorts the borrowed list in
 * place, lets AddOr extend the alternation token by token, and compiles the result. Sorting has to
 * come before the groups are numbered, and text and group table have to come from the same pass,
 * because a group number means nothing against another alternation.
 */
#include "compiler/mvskipscanner.h"

#include <utility>

#include <algorithm>

#include "foundation/trace.h"
#include "project/token.h"

CMVSkipScanner::CMVSkipScanner(CTokenList* tokens, bool noFailAlt, bool noFail, bool ignoreCase,
                               bool separated)
    : morva::CMV_SkipScanner<char>("", -1, ignoreCase, separated, noFailAlt), m_pTokens(tokens)
{
    Traced("CMVSkipScanner::CMVSkipScanner", trace::kStep, [&] { m_noFail = noFail; });
}

CMVSkipScanner::~CMVSkipScanner()
{
    Traced("CMVSkipScanner::~CMVSkipScanner", trace::kStep, [] {});
}

void CMVSkipScanner::SetName(std::string name)
{
    Traced("CMVSkipScanner::SetName", trace::kAccessor, [&] { m_sName = std::move(name); });
}

bool CMVSkipScanner::IsEmpty() const
{
    return Traced("CMVSkipScanner::IsEmpty", trace::kQuery,
                  [&] { return scannerpart::ReadsNothing(m_pTokens); });
}

bool CMVSkipScanner::empty() const
{
    return Traced("CMVSkipScanner::empty", trace::kQuery, [&] { return m_pairs.empty(); });
}

bool CMVSkipScanner::AddOr(std::string& alternation, const CToken* token, bool wordStart,
                           bool wordEnd) const
{
    return Traced("CMVSkipScanner::AddOr", trace::kMethod,
                  [&] { return scannerpart::AddOr(alternation, token, wordStart, wordEnd); });
}

void CMVSkipScanner::SortSkipToken()
{
    Traced("CMVSkipScanner::SortSkipToken", trace::kMethod, [&] {
        if (m_pTokens == nullptr) return;
        // Nulls go last and two nulls compare equal, which keeps this a strict weak order as the
        // sort demands. Literals compare by name alone, and a stable sort leaves tokens of equal
        // rank in their old order.
        std::stable_sort(m_pTokens->begin(), m_pTokens->end(),
                         [](const CToken* a, const CToken* b) {
                             if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
                             const bool literalA = a->IsLiteral();
                             if (literalA != b->IsLiteral()) return literalA;
                             if (!literalA && a->GetMatchCount() != b->GetMatchCount())
                                 return a->GetMatchCount() > b->GetMatchCount();
                             return a->GetName() < b->GetName();
                         });
    });
}

void CMVSkipScanner::SetSkipSym(const CToken* token)
{
    Traced("CMVSkipScanner::SetSkipSym", trace::kMethod, [&] {
        if (token != nullptr) m_skipNumber = token->GetSym();
    });
}

void CMVSkipScanner::AddAlternative(int32_t token)
{
    Traced("CMVSkipScanner::AddAlternative", trace::kAccessor,
           [&] { m_alternatives.insert(token); });
}

void CMVSkipScanner::Parse()
{
    Traced("CMVSkipScanner::Parse", trace::kMethod, [&] {
        m_sRegex.clear();
        m_pairs.clear();
        m_pattern.reset();
        SortSkipToken();
        if (m_pTokens == nullptr) return;
        int32_t groups = 0;
        for (const CToken* token : *m_pTokens) {
            if (!AddOr(m_sRegex, token, m_separated, m_separated)) continue;
            // The variable groups holds the capture groups used so far, so this token's wrapping
            // group is the next one. Three tokens with match counts 1, 2 and 1 get groups 1, 2 and
            // 4. A token that AddOr refuses must not advance the count.
            AddGroupSymbol(groups + 1, token->GetSymbol());
            groups += token->GetMatchCount();
        }
        if (m_sRegex.empty()) return;
        scannerpart::CompilePattern([&] { SetRegex(m_sRegex); }, scannerpart::kSkipPrefix, m_sName);
    });
}
