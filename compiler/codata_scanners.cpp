// The compile store's scanner registry: every part scanner and combined
// scanner the scanner construction builds is looked for here first and, when
// new, stored under its key and named by its kind's prefix and the number of
// its kind stored before it. The store owns all of them; the registry is
// shared by every sub-grammar. Also the actual record's global scanners.
#include "compiler/codata.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <map>
#include <string>

#include "compiler/cosubdata.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "foundation/trace.h"

namespace {

// The registry names: a kind's prefix and the count of its kind stored before.
constexpr char kScannerPrefix[] = "e_scanner_";
constexpr char kIgnoreRegexPrefix[] = "e_ignrgxscanner_";
constexpr char kIgnoreCharPrefix[] = "e_igncharscanner_";
constexpr char kLiteralPrefix[] = "e_litscanner_";
constexpr char kRegexPrefix[] = "e_rgxscanner_";
constexpr char kSkipPrefix[] = "e_skipscanner_";

template <class Map>
std::string RegistryName(const char* prefix, const Map& container)
{
    // Made at its final length: the names outgrow the short-text buffer.
    const std::string number = std::to_string(container.size());
    std::string name;
    name.reserve(std::char_traits<char>::length(prefix) + number.size());
    name.append(prefix).append(number);
    return name;
}

template <class Map, class Key>
typename Map::mapped_type FindIn(const Map& map, const Key& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// The entry whose key equals `key`. The map hashes and compares keys by
// exactly what key equality looks at (flags and sets), so it holds at most
// one equal key and its own search finds it.
template <class Map>
typename Map::mapped_type FindByKey(const Map& map, const SScannerKey* key)
{
    if (key == nullptr) return nullptr;
    return FindIn(map, key);
}

// A hash of the elements: equal sets (`CBSet::operator==`) hash alike. No set
// counts as the empty set, as it does for the scanners' own comparison.
std::size_t SetHash(const CBSet* set)
{
    static const CBSet kEmpty;
    return (set == nullptr ? kEmpty : *set).Hash();
}

// Names the part, then enters it; a refused part keeps the name and stays
// the caller's.
template <class Map, class Key, class Part>
bool InsertPart(Map& map, const char* prefix, const Key& key, Part* scanner)
{
    scanner->SetName(RegistryName(prefix, map));
    return map.emplace(key, scanner).second;
}

}  // namespace

CMVIgnoreScanner* CCoData::FindIgnoreRegexScanner(const std::string& text) const
{
    return Traced("CCoData::FindIgnoreRegexScanner", trace::kQuery,
                  [&] { return FindIn(m_mIgnoreRegexScanners, text); });
}

bool CCoData::InsertIgnoreRegexScanner(const std::string& text, CMVIgnoreScanner* scanner)
{
    return Traced("CCoData::InsertIgnoreRegexScanner", trace::kQuery, [&] {
        return InsertPart(m_mIgnoreRegexScanners, kIgnoreRegexPrefix, text, scanner);
    });
}

CMVIgnoreScanner* CCoData::FindIgnoreCharScanner(const std::string& text) const
{
    return Traced("CCoData::FindIgnoreCharScanner", trace::kQuery,
                  [&] { return FindIn(m_mIgnoreCharScanners, text); });
}

bool CCoData::InsertIgnoreCharScanner(const std::string& text, CMVIgnoreScanner* scanner)
{
    return Traced("CCoData::InsertIgnoreCharScanner", trace::kQuery, [&] {
        return InsertPart(m_mIgnoreCharScanners, kIgnoreCharPrefix, text, scanner);
    });
}

CMVLiteralScanner* CCoData::FindLiteralScanner(const SScannerKey* key) const
{
    return Traced("CCoData::FindLiteralScanner", trace::kQuery,
                  [&] { return FindByKey(m_mLiteralScanners, key); });
}

bool CCoData::InsertLiteralScanner(const SScannerKey* key, CMVLiteralScanner* scanner)
{
    return Traced("CCoData::InsertLiteralScanner", trace::kQuery,
                  [&] { return InsertPart(m_mLiteralScanners, kLiteralPrefix, key, scanner); });
}

CMVRegexScanner* CCoData::FindRegexScanner(const SScannerKey* key) const
{
    return Traced("CCoData::FindRegexScanner", trace::kQuery,
                  [&] { return FindByKey(m_mRegexScanners, key); });
}

bool CCoData::InsertRegexScanner(const SScannerKey* key, CMVRegexScanner* scanner)
{
    return Traced("CCoData::InsertRegexScanner", trace::kQuery,
                  [&] { return InsertPart(m_mRegexScanners, kRegexPrefix, key, scanner); });
}

CMVSkipScanner* CCoData::FindSkipScanner(CProduction_SKIP* skip) const
{
    return Traced("CCoData::FindSkipScanner", trace::kQuery,
                  [&] { return FindIn(m_mSkipScanners, skip); });
}

bool CCoData::InsertSkipScanner(CProduction_SKIP* skip, CMVSkipScanner* scanner)
{
    return Traced("CCoData::InsertSkipScanner", trace::kQuery,
                  [&] { return InsertPart(m_mSkipScanners, kSkipPrefix, skip, scanner); });
}

CMVScanner* CCoData::FindScanner(CMVIgnoreScanner* ignore, CMVLiteralScanner* literal,
                                 CMVRegexScanner* regex, bool sameFirst, const CBSet* first,
                                 const CBSet* dynSymnos, const std::string& inclusionName,
                                 const SScannerSettings& settings) const
{
    return Traced("CCoData::FindScanner", trace::kQuery, [&]() -> CMVScanner* {
        FileScannersIfReleased();
        const SScannerCompare wanted{ignore, literal,   regex,         sameFirst,
                                     first,  dynSymnos, inclusionName, settings};
        // Only a scanner with these very parts, and with an equal token set
        // when the sets count, can be accepted; the groups keep the order of
        // insertion, so the first equal scanner made is still the one shared.
        CMVScanner* found = nullptr;
        const SScannerParts parts{ignore, literal, regex};
        const SScannerGroup* group = nullptr;
        const std::vector<int32_t>* next = nullptr;
        if (sameFirst) {
            const auto it = m_mScannersByPartsAndSet.find({parts, SetHash(first)});
            if (it != m_mScannersByPartsAndSet.end()) group = &it->second;
            next = &m_vNextSameSet;
        } else {
            FileByPartsToEnd();
            const auto it = m_mScannersByParts.find(parts);
            if (it != m_mScannersByParts.end()) group = &it->second;
            next = &m_vNextSameParts;
        }
        for (int32_t place = group == nullptr ? -1 : group->first; place >= 0;
             place = (*next)[static_cast<size_t>(place)]) {
            CMVScanner* candidate = m_setScanners[static_cast<size_t>(place)];
            if (wanted(candidate)) {
                found = candidate;
                break;
            }
        }
#ifndef NDEBUG
        // The groups must answer exactly as the walk of every scanner would.
        const auto walked = std::find_if(m_setScanners.begin(), m_setScanners.end(), wanted);
        assert(found == (walked == m_setScanners.end() ? nullptr : *walked));
#endif
        return found;
    });
}

void CCoData::InsertScanner(CMVScanner* scanner)
{
    Traced("CCoData::InsertScanner", trace::kQuery, [&] {
        FileScannersIfReleased();
        scanner->SetName(RegistryName(kScannerPrefix, m_setScanners));
        if (!m_setScannerMembers.insert(scanner).second) return;
        const auto place = static_cast<int32_t>(m_setScanners.size());
        m_setScanners.push_back(scanner);
        FileScanner(place);
    });
}

void CCoData::RefileScanners()
{
    Traced("CCoData::RefileScanners", trace::kMethod, [&] {
        ++m_nScannerRefilings;
        // Released indexes are filed from the sets as they are at their next use.
        if (m_bScannersReleased) return;
        m_mScannersByPartsAndSet.clear();
        std::fill(m_vNextSameSet.begin(), m_vNextSameSet.end(), -1);
        for (size_t place = 0; place < m_setScanners.size(); ++place)
            FileByTokenSet(static_cast<int32_t>(place));
    });
}

void CCoData::FileScanner(int32_t place) const
{
    m_vNextSameSet.push_back(-1);
    FileByTokenSet(place);
}

void CCoData::FileByPartsToEnd() const
{
    // Most searches compare token sets; the grouping by parts alone is made
    // only when a search without them comes, in the order of insertion.
    for (size_t place = m_vNextSameParts.size(); place < m_setScanners.size(); ++place) {
        const CMVScanner* scanner = m_setScanners[place];
        m_vNextSameParts.push_back(-1);
        AppendToGroup(m_mScannersByParts[SScannerParts{scanner->GetIgnoreScanner(),
                                                       scanner->GetLiteralScanner(),
                                                       scanner->GetRegexScanner()}],
                      m_vNextSameParts, static_cast<int32_t>(place));
    }
}

void CCoData::AppendToGroup(SScannerGroup& group, std::vector<int32_t>& next, int32_t place)
{
    if (group.last < 0)
        group.first = place;
    else
        next[static_cast<size_t>(group.last)] = place;
    group.last = place;
}

void CCoData::FileScannersIfReleased() const
{
    if (!m_bScannersReleased) return;
    m_bScannersReleased = false;
    for (size_t place = 0; place < m_setScanners.size(); ++place) {
        m_setScannerMembers.insert(m_setScanners[place]);
        FileScanner(static_cast<int32_t>(place));
    }
}

void CCoData::ReleaseLookupIndexes()
{
    Traced("CCoData::ReleaseLookupIndexes", trace::kMethod, [&] {
        // Emptied containers keep their buckets and room: only new ones give
        // the memory back.
        if (!m_bScannersReleased && !m_setScanners.empty()) {
            m_mScannersByParts = ScannersByParts();
            m_mScannersByPartsAndSet = ScannersByPartsAndSet();
            m_vNextSameParts = std::vector<int32_t>();
            m_vNextSameSet = std::vector<int32_t>();
            m_setScannerMembers = std::unordered_set<const CMVScanner*>();
            m_bScannersReleased = true;
        }
        ForgetUsedLiteralTexts();
    });
}

void CCoData::FileByTokenSet(int32_t place) const
{
    const CMVScanner* scanner = m_setScanners[static_cast<size_t>(place)];
    const SScannerParts parts{scanner->GetIgnoreScanner(), scanner->GetLiteralScanner(),
                              scanner->GetRegexScanner()};
    AppendToGroup(m_mScannersByPartsAndSet[{parts, SetHash(scanner->GetTokenSet())}],
                  m_vNextSameSet, place);
}

std::size_t CCoData::ScannerPartsHash::operator()(const SScannerParts& parts) const noexcept
{
    const std::hash<const void*> hash;
    std::size_t seed = hash(parts.ignore);
    for (const void* part :
         {static_cast<const void*>(parts.literal), static_cast<const void*>(parts.regex)})
        seed ^= hash(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

std::size_t CCoData::ScannerPartsAndSetHash::operator()(
    const SScannerPartsAndSet& key) const noexcept
{
    const std::size_t seed = ScannerPartsHash()(key.parts);
    return seed ^ (key.tokenSet + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

void CCoData::SetGlobalScanner(CMVScanner* scanner)
{
    Traced("CCoData::SetGlobalScanner", trace::kMethod,
           [&] { RequireActual()->SetGlobalScanner(scanner); });
}

CMVScanner* CCoData::GetGlobalScanner() const
{
    return Traced("CCoData::GetGlobalScanner", trace::kMethod,
                  [&] { return RequireActual()->GetGlobalScanner(); });
}

void CCoData::SetGlobalAnyScanner(CMVScanner* scanner)
{
    Traced("CCoData::SetGlobalAnyScanner", trace::kMethod,
           [&] { RequireActual()->SetGlobalAnyScanner(scanner); });
}

CMVScanner* CCoData::GetGlobalAnyScanner() const
{
    return Traced("CCoData::GetGlobalAnyScanner", trace::kMethod,
                  [&] { return RequireActual()->GetGlobalAnyScanner(); });
}

CMVIgnoreScanner* CCoData::GetGlobalIgnoreScanner() const
{
    return Traced("CCoData::GetGlobalIgnoreScanner", trace::kMethod,
                  [&] { return RequireActual()->GetGlobalIgnoreScanner(); });
}

CMVLiteralScanner* CCoData::GetGlobalLiteralScanner() const
{
    return Traced("CCoData::GetGlobalLiteralScanner", trace::kMethod,
                  [&] { return RequireActual()->GetGlobalLiteralScanner(); });
}

CMVRegexScanner* CCoData::GetGlobalRegexScanner() const
{
    return Traced("CCoData::GetGlobalRegexScanner", trace::kMethod,
                  [&] { return RequireActual()->GetGlobalRegexScanner(); });
}

void CCoData::ParseGlobalScanner(bool /*separated*/, bool /*caseSensitive*/)
{
    Traced("CCoData::ParseGlobalScanner", trace::kMethod, [&] {
        RequireActual()->CompUsedTokenSets();
        // The global scanners borrow the sets just completed.
        RefileScanners();
        ParsePlugin();
    });
}
