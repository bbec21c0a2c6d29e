// Overlaps and melting of sub-grammars. While the driver builds a
// sub-grammar and reaches a production another record already holds, it
// records an overlap (`AddOverlap`): which record is to be absorbed by which.
// Once, before the analysis, `MeltOverlaps` settles chains and cycles of
// these records and melts every absorbed record into its absorber, which then
// stands for all their start rules (`MeltedStartrules`).
#include "compiler/codata.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "compiler/cosubdata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"

CCoSubData* CCoData::FindFirstSystemOf(CProduction_LINK* link) const
{
    return Traced("CCoData::FindFirstSystemOf", trace::kMethod, [&]() -> CCoSubData* {
        if (m_pMainSubData != nullptr && m_pMainSubData->IsLinkRegistered(link))
            return m_pMainSubData;
        for (const SubDataMap* group :
             {&m_mInclusionSubData, &m_mUsedByItpSubData, &m_mLookAheadSubData}) {
            for (const auto& entry : *group)
                if (entry.second->IsLinkRegistered(link)) return entry.second;
        }
        return nullptr;
    });
}

std::string CCoData::FindFirstSystemnameOf(CProduction_LINK* link) const
{
    return Traced("CCoData::FindFirstSystemnameOf", trace::kMethod, [&] {
        const CCoSubData* holder = FindFirstSystemOf(link);
        return holder ? holder->GetStartRulename() : std::string();
    });
}

void CCoData::AddOverlap(CProduction_LINK* link)
{
    Traced("CCoData::AddOverlap", trace::kMethod, [&] {
        CCoSubData* holder = FindFirstSystemOf(link);
        if (holder == nullptr) throw CWhatErrorInternal("subdata not found");
        CCoSubData* actual = m_pActualSubData;
        if (holder == actual) return;
        if (actual == nullptr) throw CWhatErrorInternal("m_pActualSubData == NULL");
        if (actual->GetSystemType() == systype::kMain) {
            m_mOverlaps[holder] = actual;
            return;
        }
        const auto recorded = m_mOverlaps.find(actual);
        if (recorded == m_mOverlaps.end()) {
            m_mOverlaps[actual] = holder;
            return;
        }
        CCoSubData* absorber = recorded->second;
        if (absorber == holder) return;
        const auto further = m_mOverlaps.find(absorber);
        if (further != m_mOverlaps.end()) {
            recorded->second = further->second;
            return;
        }
        if (holder->GetSystemType() < absorber->GetSystemType())
            m_mOverlaps[absorber] = holder;
        else
            m_mOverlaps[holder] = absorber;
    });
}

namespace {

// Of the records of a cycle, the one that absorbs the others: the smallest
// system type, then the earliest made.
CCoSubData* CycleAbsorber(const std::vector<CCoSubData*>& cycle)
{
    CCoSubData* best = cycle.front();
    for (CCoSubData* record : cycle) {
        if (record->GetSystemType() < best->GetSystemType() ||
            (record->GetSystemType() == best->GetSystemType() &&
             record->GetSerial() < best->GetSerial()))
            best = record;
    }
    return best;
}

}  // namespace

bool CCoData::MeltOverlaps()
{
    return Traced("CCoData::MeltOverlaps", trace::kMethod, [&] {
        // Collapse: every absorbed record points at the end of its chain.
        // Records that absorb each other, directly or through others, form a
        // cycle that is melted into one of its members; no record is ever
        // melted into itself, and no absorber is absorbed.
        std::vector<std::pair<CCoSubData*, CCoSubData*>> settled;
        for (const auto& entry : m_mOverlaps) {
            std::vector<CCoSubData*> path{entry.first};
            CCoSubData* next = entry.second;
            CCoSubData* absorber = nullptr;
            for (;;) {
                const auto seen = std::find(path.begin(), path.end(), next);
                if (seen != path.end()) {
                    absorber = CycleAbsorber(std::vector<CCoSubData*>(seen, path.end()));
                    break;
                }
                const auto step = m_mOverlaps.find(next);
                if (step == m_mOverlaps.end()) {
                    absorber = next;
                    break;
                }
                path.push_back(next);
                next = step->second;
            }
            if (absorber != entry.first) settled.emplace_back(entry.first, absorber);
        }

        std::set<CCoSubData*> melted;
        for (const auto& [absorbed, absorber] : settled) {
            if (melted.count(absorber) != 0) continue;
            const std::string name = absorbed->GetStartRulename();
            // Looked up before anything changes: a record without its lexical
            // state is left as it is, listed nowhere twice.
            const auto state = m_mLexicalStates.find(name);
            if (state == m_mLexicalStates.end())
                throw CWhatErrorInternal("could not fin lexical state");
            absorber->Melt(absorbed);
            SubDataMap* group = nullptr;
            switch (absorbed->GetSystemType()) {
            case systype::kInclusion:
                group = &m_mInclusionSubData;
                break;
            case systype::kUsedByItp:
                group = &m_mUsedByItpSubData;
                break;
            case systype::kLookAhead:
                group = &m_mLookAheadSubData;
                break;
            default:
                break;
            }
            if (group != nullptr) {
                const auto entry = group->find(name);
                if (entry != group->end() && entry->second == absorbed) group->erase(entry);
            }
            melted.insert(absorbed);
            m_mOverlaps.erase(absorbed);
            if (m_pActualSubData == absorbed) m_pActualSubData = absorber;
            absorbed->Clear(true);
            delete absorbed;
            m_mLexicalStates.erase(state);
        }
        return true;
    });
}

CCoRange<std::vector<CProduction_LINK*>::const_iterator> CCoData::MeltedStartrules() const
{
    return Traced("CCoData::MeltedStartrules", trace::kMethod,
                  [&] { return RequireActual()->MeltedStartrules(); });
}
