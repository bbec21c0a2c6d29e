/*
 * Builds and resets the state of an alternatives node: the sorted list of alternatives, the
 * decision table and the stack of block scopes. AddAlt fills the list, while AddAlternative fills
 * the table through SetChoice. The table exists twice, as a map that holds each entry and as a
 * vector that repeats the entries with low token numbers for quick lookup. Whatever changes one
 * must keep the other in step, because Choice trusts the vector for any index within its size.
 */
#include "grammar/production_alt.h"

#include <algorithm>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/graphnesting.h"
#include "grammar/nodescanner.h"
#include "grammar/production_accept.h"
#include "grammar/production_link.h"
#include "runtime/symbol.h"

CProduction_ALT::CProduction_ALT(int32_t position, CProduction_LINK* head)
    : CProduction(position, head, ENodeKind::ALT)
{
    Traced("CProduction_ALT::CProduction_ALT", trace::kStep, [] {});
}

CProduction_ALT::~CProduction_ALT()
{
    // Runs in the destructor body, so the scopes go while the node's other members still exist.
    Traced("CProduction_ALT::~CProduction_ALT", trace::kStep, [&] { m_BlockScopeStack.Clear(); });
}

void CProduction_ALT::ResetToDefault()
{
    Traced("CProduction_ALT::ResetToDefault", trace::kStep, [&] {
        SetWords(0, 0, 0);
        ResetNestedAndRest();
    });
}

void CProduction_ALT::Reset(bool resetSymbol)
{
    Traced("CProduction_ALT::Reset", trace::kMethod, [&] {
        CProduction::Reset(resetSymbol);
        // Both forms of the table are emptied together; a vector left filled would keep answering
        // Choice with the old nodes.
        m_mTokenAlts.clear();
        m_vChoices.clear();
        m_vProdAlts.clear();
        m_bGenError = false;
        m_bHasBreak = false;
        SetBlockScope(nullptr);
    });
}

itp::CScopeBase* CProduction_ALT::PopScope()
{
    return Traced("CProduction_ALT::PopScope", trace::kMethod,
                  [&] { return m_BlockScopeStack.Pop(); });
}

bool CProduction_ALT::GetInterpretable() const
{
    return Traced("CProduction_ALT::GetInterpretable", trace::kAccessor, [] { return true; });
}

void CProduction_ALT::SetInclusionScanner()
{
    Traced("CProduction_ALT::SetInclusionScanner", trace::kMethod, [&] {
        // Without a parent link the scanner is given a null inclusion, which replaces whatever it
        // held before.
        if (m_pNextScanner) {
            m_pNextScanner->SetInclusion(m_pParentLink ? m_pParentLink->GetInclusionIncl()
                                                       : nullptr);
        }
        for (const auto& [position, alternative] : m_vProdAlts) {
            // The guard lives for one iteration, so it covers the descent into a single
            // alternative and siblings do not add up.
            CGraphNestingGuard nesting;
            alternative->SetInclusionScanner();
        }
        ForRestOfChain(EChainWalk::kInclusionScanner,
                       [](CProduction& node) { node.SetInclusionScanner(); });
    });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_ALT)

void CProduction_ALT::AddAlt(CProduction* alternative)
{
    Traced("CProduction_ALT::AddAlt", trace::kStep, [&] {
        if (alternative == nullptr) return;
        const int32_t position = alternative->GetSourcePosition();
        auto place = m_vProdAlts.end();
        // An alternative that lies after the last one skips the search and is appended. Otherwise,
        // with positions 10 and 30 present, adding 20 finds the entry 30 and goes in before it.
        if (!m_vProdAlts.empty() && position <= m_vProdAlts.back().first) {
            place = std::lower_bound(
                m_vProdAlts.begin(), m_vProdAlts.end(), position,
                [](const ProdAlts::value_type& entry, int32_t key) { return entry.first < key; });
            // `place` can be dereferenced because the position is not above the last entry's, so
            // the search cannot end at end(). The throw comes before the list or the tree record
            // is changed.
            if (place->first == position) throw CWhatError("two alternatives at same position");
        }
        m_vProdAlts.emplace(place, position, alternative);
        m_EBNFNode.AddChildren(alternative->GetEBNFNode(), m_pLastRecord);
    });
}

void CProduction_ALT::AddAlternative(CProduction* alternative, const CBSet& tokens)
{
    Traced("CProduction_ALT::AddAlternative", trace::kStep, [&] {
        // The two cases treat null differently: with an empty set a null alternative is dropped,
        // but with tokens it is stored, which leaves entries that Step finds and does not treat as
        // unexpected.
        if (tokens.IsEmpty()) {
            if (alternative != nullptr) SetChoice(morva::kTokenEps, alternative);
            return;
        }
        for (int32_t token = tokens.First(); token != -1; token = tokens.Next(token))
            SetChoice(token, alternative);
    });
}

namespace {
// The indexed table covers token numbers up to this bound for a decision
// table of `entries` entries: an alternatives node of a large grammar that
// decides on a few late-numbered tokens would otherwise hold a slot for every
// token numbered before them, and all such nodes together the square of the
// grammar. Entries beyond the table are answered from the map.
size_t IndexedChoicesBound(size_t entries) { return 4 * entries + 256; }
}  // namespace

void CProduction_ALT::SetChoice(int32_t token, CProduction* alternative)
{
    // The map is written first, so the bound below already counts this entry. A negative token
    // stays in the map alone, where Step can find it but Choice answers null.
    m_mTokenAlts[token] = alternative;
    if (token < 0) return;
    const auto index = static_cast<size_t>(token);
    if (index >= m_vChoices.size()) {
        // With one entry the bound is 4 * 1 + 256 = 260, so token 259 is indexed and token 260
        // stays in the map.
        if (index >= IndexedChoicesBound(m_mTokenAlts.size())) return;
        // Entries kept in the map alone so far move into the widened part.
        const size_t oldSize = m_vChoices.size();
        m_vChoices.resize(index + 1, nullptr);
        // Suppose token 262 came first and stayed in the map, as the bound was 260. Adding 263
        // raises the bound to 264 and widens the vector to 264 slots; without this copy, slot 262
        // would be null and Choice would miss the entry.
        for (auto it = m_mTokenAlts.lower_bound(static_cast<int32_t>(oldSize));
             it != m_mTokenAlts.end() && static_cast<size_t>(it->first) <= index; ++it)
            m_vChoices[static_cast<size_t>(it->first)] = it->second;
    }
    m_vChoices[index] = alternative;
}

std::pair<CProduction_ALT::ProdAlts::const_iterator, CProduction_ALT::ProdAlts::const_iterator>
CProduction_ALT::GetProdAlts() const
{
    // The iterators point into a vector, so an AddAlt or Reset during a traversal can invalidate
    // them.
    return {m_vProdAlts.begin(), m_vProdAlts.end()};
}

void CProduction_ALT::SetHasBreak(bool value)
{
    Traced("CProduction_ALT::SetHasBreak", trace::kAccessor, [&] { m_bHasBreak = value; });
}

void CProduction_ALT::SetBlockScope(itp::CScopeBlock* scope)
{
    Traced("CProduction_ALT::SetBlockScope", trace::kMethod, [&] {
        // Only null clears the stack; another scope goes on top of those already there, and they
        // stay alive beneath it.
        if (scope == nullptr) m_BlockScopeStack.Clear();
        m_BlockScopeStack.Push(scope);
    });
}
