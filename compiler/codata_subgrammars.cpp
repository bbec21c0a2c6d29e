// The sub-grammars kept by the compile store: the queues of inclusion,
// interpreter and look-ahead start productions that the compiler driver takes
// and compiles, the records, lexical states and inclusion nodes made for
// them, the temporary links the rule parser reports, and the names of
// functions and variables that script code uses.
#include "compiler/codata.h"

#include <memory>

#include "compiler/cosubdata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"

namespace {

// Enters (name, link) without replacing; true when entered.
bool Enter(CCoData::LinkMap& map, CProduction_LINK* link)
{
    // A map keeps one link per name, so a second link with the same name is dropped and the first
    // stays. The link is dereferenced for its name and must not be null.
    return map.emplace(link->GetName(), link).second;
}

}  // namespace

CProduction_INCL* CCoData::GetGlobalInclusionIncl() const
{
    return Traced("CCoData::GetGlobalInclusionIncl", trace::kMethod,
                  [&] { return m_pGlobalInclusion; });
}

std::string CCoData::GetGlobalInclusionName() const
{
    return Traced("CCoData::GetGlobalInclusionName", trace::kMethod, [&] {
        // Without a global inclusion the answer is the empty string; HasGlobalInclusion is the
        // plain test for whether one is set.
        return m_pGlobalInclusion ? m_pGlobalInclusion->GetName() : std::string();
    });
}

bool CCoData::HasGlobalInclusion() const
{
    return Traced("CCoData::HasGlobalInclusion", trace::kMethod,
                  [&] { return m_pGlobalInclusion != nullptr; });
}

// Overwrites the pointer without deleting the earlier node. Passing null unsets it, after which
// HasGlobalInclusion answers false and the name is empty.
void CCoData::SetGlobalInclusion(CProduction_INCL* incl)
{
    Traced("CCoData::SetGlobalInclusion", trace::kMethod, [&] { m_pGlobalInclusion = incl; });
}

// NewSubDataForInclusion enters the nodes searched here. A name that is merely queued by
// AddStartProdForInclusion has no node yet and still gives null.
CProduction_INCL* CCoData::FindInclusion(const std::string& name) const
{
    return Traced("CCoData::FindInclusion", trace::kMethod, [&]() -> CProduction_INCL* {
        const auto it = m_mInclusions.find(name);
        return it == m_mInclusions.end() ? nullptr : it->second;
    });
}

// Notes the inclusion in the actual record in every case, then queues the link unless its node
// exists already. False means that the name is still waiting in the queue. For a new name A the
// first call gives true, a repeat before the queue is cleared gives false, and a call after
// NewSubDataForInclusion has made the node gives true without queuing.
bool CCoData::AddStartProdForInclusion(CProduction_LINK* link)
{
    return Traced("CCoData::AddStartProdForInclusion", trace::kMethod, [&] {
        if (link == nullptr) throw CWhatErrorInternal("xpLink in AddStartProdForInclusion");
        CCoSubData* actual = RequireActual();
        CProduction_INCL* incl = FindInclusion(link->GetName());
        actual->AddInclusion(link->GetName());
        return incl != nullptr || AddTempNewStartProdForInclusion(link);
    });
}

// The link goes into two maps: the lasting one behind InclusionStartProds and the queue of those
// still to be compiled. The result speaks for the queue alone, so after a clear the same link can
// be queued again and gives true although the lasting map has it.
bool CCoData::AddTempNewStartProdForInclusion(CProduction_LINK* link)
{
    return Traced("CCoData::AddTempNewStartProdForInclusion", trace::kMethod, [&] {
        Enter(m_mInclusionStartProds, link);
        return Enter(m_mTempNewStartProdsForInclusion, link);
    });
}

bool CCoData::HasTempNewStartProdForInclusion() const
{
    return Traced("CCoData::HasTempNewStartProdForInclusion", trace::kMethod,
                  [&] { return !m_mTempNewStartProdsForInclusion.empty(); });
}

// The range holds iterators into the live queue. Finish the walk, or copy the links out, before
// calling ClearTempNewStartProdForInclusion, which invalidates them.
CCoRange<CCoData::LinkMap::const_iterator> CCoData::TempNewStartProdForInclusion() const
{
    return Traced("CCoData::TempNewStartProdForInclusion", trace::kMethod,
                  [&] { return MakeCoRange(m_mTempNewStartProdsForInclusion); });
}

// Empties the queue alone; the lasting map keeps its links, so InclusionStartProds still lists
// them.
void CCoData::ClearTempNewStartProdForInclusion()
{
    Traced("CCoData::ClearTempNewStartProdForInclusion", trace::kMethod,
           [&] { m_mTempNewStartProdsForInclusion.clear(); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::InclusionStartProds() const
{
    return Traced("CCoData::InclusionStartProds", trace::kMethod,
                  [&] { return MakeCoRange(m_mInclusionStartProds); });
}

// Makes the inclusion node and its record together. False means that the record exists already or
// that the repository has no link of this name. True means that both were made now, or that a node
// without a record was found and left as it is. A second call for the same name therefore gives
// false.
bool CCoData::NewSubDataForInclusion(const std::string& name)
{
    return Traced("CCoData::NewSubDataForInclusion", trace::kMethod, [&] {
        if (FindInclusionData(name) != nullptr) return false;
        if (FindInclusion(name) != nullptr) return true;
        CProduction_LINK* link = FindRepositoryLink(name);
        if (link == nullptr) return false;
        RequireActual()->AddInclusion(name);
        // Both maps are checked before anything is made, so a refusal
        // leaves nothing half entered.
        if (m_mInclusions.count(name) != 0 || m_mInclusionSubData.count(name) != 0)
            throw CWhatErrorInternal("incl data exist already");
        // Both objects are held by unique pointers before either map changes, so an exception
        // while the record is made frees the node too.
        auto incl = std::make_unique<CProduction_INCL>(0, link, name, m_inclusionNumbers);
        auto record =
            std::make_unique<CCoSubData>(m_nNextSerial++, link, &m_vTokens, systype::kInclusion);
        // The node is entered while the unique pointer still owns it, so a failed insertion frees
        // it. It is released once the map holds the pointer.
        m_mInclusions.emplace(name, incl.get());
        CProduction_INCL* node = incl.release();
        m_mInclusionSubData.emplace(name, record.release());
        // Assignment replaces a state stored earlier under this name, unlike the insertions above,
        // which keep the first entry.
        m_mLexicalStates[name] = {link, systype::kInclusion};
        link->SetInclusionIncl(node);
        return true;
    });
}

CCoRange<std::map<std::string, CProduction_INCL*>::const_iterator> CCoData::Inclusions() const
{
    return Traced("CCoData::Inclusions", trace::kMethod,
                  [&] { return MakeCoRange(m_mInclusions); });
}

// True says that the name was found and has no record yet, not that it was newly queued: the
// result of the queue is ignored, so a repeated call before the record is made also gives true.
bool CCoData::AddStartProdUsedByItp(const std::string& name)
{
    return Traced("CCoData::AddStartProdUsedByItp", trace::kMethod, [&] {
        if (FindUsedByItpData(name) != nullptr) return false;
        CProduction_LINK* link = FindRepositoryLink(name);
        if (link == nullptr) return false;
        AddTempNewStartProdUsedByItp(link);
        return true;
    });
}

// Works like the inclusion queue: one lasting map, one queue, and a result that tells whether the
// queue took the link.
bool CCoData::AddTempNewStartProdUsedByItp(CProduction_LINK* link)
{
    return Traced("CCoData::AddTempNewStartProdUsedByItp", trace::kMethod, [&] {
        Enter(m_mStartProdsUsedByItp, link);
        return Enter(m_mTempNewStartProdsUsedByItp, link);
    });
}

bool CCoData::HasTempNewStartProdUsedByItp() const
{
    return Traced("CCoData::HasTempNewStartProdUsedByItp", trace::kMethod,
                  [&] { return !m_mTempNewStartProdsUsedByItp.empty(); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::TempNewStartProdUsedByItp() const
{
    return Traced("CCoData::TempNewStartProdUsedByItp", trace::kMethod,
                  [&] { return MakeCoRange(m_mTempNewStartProdsUsedByItp); });
}

// The lasting map behind StartProdsUsedByItp is left as it is. Ranges taken from the queue are
// invalid afterwards.
void CCoData::ClearTempNewStartProdUsedByItp()
{
    Traced("CCoData::ClearTempNewStartProdUsedByItp", trace::kMethod,
           [&] { m_mTempNewStartProdsUsedByItp.clear(); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::StartProdsUsedByItp() const
{
    return Traced("CCoData::StartProdsUsedByItp", trace::kMethod,
                  [&] { return MakeCoRange(m_mStartProdsUsedByItp); });
}

namespace {

// Makes the record of `link` with `type` in `records` unless one exists;
// a record made takes the serial `nextSerial`, which moves on.
bool NewRecord(CCoData::SubDataMap& records, CCoData::LexicalStateMap& states,
               std::vector<CToken*>* tokens, CProduction_LINK* link, signed char type,
               uint64_t& nextSerial)
{
    const std::string name = link->GetName();
    // Leaving here, before the serial is touched, keeps refused calls from using up numbers. With
    // the next serial at 7, a new record takes 7 and leaves 8; a repeat for the same name returns
    // false and leaves 8.
    if (records.count(name) != 0) return false;
    auto record = std::make_unique<CCoSubData>(nextSerial++, link, tokens, type);
    records.emplace(name, record.release());
    // There is one state per name across the kinds of sub-grammar. If a name has an inclusion
    // record and then gets a look-ahead record, both records stay in their own maps, but the state
    // carries the look-ahead type.
    states[name] = {link, type};
    return true;
}

}  // namespace

// The record draws its serial from the same counter as the inclusion and look-ahead records, and
// it is given the address of the store's one token table, so token numbers mean the same in each
// of them.
bool CCoData::NewSubDataUsedByItp(CProduction_LINK* link)
{
    return Traced("CCoData::NewSubDataUsedByItp", trace::kMethod, [&] {
        return NewRecord(m_mUsedByItpSubData, m_mLexicalStates, &m_vTokens, link,
                         systype::kUsedByItp, m_nNextSerial);
    });
}

// True for the first use of a name and false for repeats, which leave the set unchanged.
bool CCoData::AddFuncUsedByItp(const std::string& name)
{
    return Traced("CCoData::AddFuncUsedByItp", trace::kMethod,
                  [&] { return m_setFuncsUsedByItp.insert(name).second; });
}

bool CCoData::AddVarUsedByItp(const std::string& name)
{
    return Traced("CCoData::AddVarUsedByItp", trace::kMethod,
                  [&] { return m_setVarsUsedByItp.insert(name).second; });
}

// Unlike the other two queues, this one tests the lasting map first. A start production accepted
// once is refused from then on, even after ClearTempNewStartProdForLA, so it is not compiled
// twice.
bool CCoData::AddLookAheadStartProd(const std::string& name)
{
    return Traced("CCoData::AddLookAheadStartProd", trace::kMethod, [&] {
        CProduction_LINK* link = FindRepositoryLink(name);
        // The test goes by the link's own name, while the entries below are keyed by the name
        // passed in. It relies on the repository finding a link under the name the link itself
        // reports.
        if (link == nullptr || IsLookAheadStartProd(link)) return false;
        m_mLookAheadStartProds.emplace(name, link);
        m_mTempNewStartProdsForLA.emplace(name, link);
        return true;
    });
}

bool CCoData::IsLookAheadStartProd(CProduction_LINK* link) const
{
    return Traced("CCoData::IsLookAheadStartProd", trace::kMethod,
                  [&] { return m_mLookAheadStartProds.count(link->GetName()) != 0; });
}

int CCoData::LookAheadStartProdCount() const
{
    return Traced("CCoData::LookAheadStartProdCount", trace::kMethod,
                  [&] { return static_cast<int>(m_mLookAheadStartProds.size()); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::LookAheadStartProds() const
{
    return Traced("CCoData::LookAheadStartProds", trace::kMethod,
                  [&] { return MakeCoRange(m_mLookAheadStartProds); });
}

bool CCoData::HasTempNewStartProdForLA() const
{
    return Traced("CCoData::HasTempNewStartProdForLA", trace::kMethod,
                  [&] { return !m_mTempNewStartProdsForLA.empty(); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::TempNewStartProdForLA() const
{
    return Traced("CCoData::TempNewStartProdForLA", trace::kMethod,
                  [&] { return MakeCoRange(m_mTempNewStartProdsForLA); });
}

// Forgets what is waiting, not what is known: IsLookAheadStartProd and the count are unaffected.
void CCoData::ClearTempNewStartProdForLA()
{
    Traced("CCoData::ClearTempNewStartProdForLA", trace::kMethod,
           [&] { m_mTempNewStartProdsForLA.clear(); });
}

// False means that a look-ahead record of this name exists. A record of another kind under the
// same name does not prevent it.
bool CCoData::NewSubDataForLookAhead(CProduction_LINK* link)
{
    return Traced("CCoData::NewSubDataForLookAhead", trace::kMethod, [&] {
        return NewRecord(m_mLookAheadSubData, m_mLexicalStates, &m_vTokens, link,
                         systype::kLookAhead, m_nNextSerial);
    });
}

// The store keeps the first link of a name over all sub-grammars, but the result comes from the
// actual record. A name known to the store can therefore still be new here.
bool CCoData::RegisterByName(CProduction_LINK* link)
{
    return Traced("CCoData::RegisterByName", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        Enter(m_mLookAheadLinksByName, link);
        return actual->RegisterByName(link);
    });
}

// Lists the links of the actual record, not the store-wide map that RegisterByName fills as well.
CCoRange<CCoData::LinkMap::const_iterator> CCoData::LookAheadLinks() const
{
    return Traced("CCoData::LookAheadLinks", trace::kMethod,
                  [&] { return RequireActual()->LookAheadLinks(); });
}

// The first link reported under a name stays until ClearTempLinks; false tells that the name was
// already there.
bool CCoData::AddTempLink(CProduction_LINK* link)
{
    return Traced("CCoData::AddTempLink", trace::kMethod,
                  [&] { return Enter(m_mTempLinks, link); });
}

bool CCoData::HasTempLinks() const
{
    return Traced("CCoData::HasTempLinks", trace::kMethod, [&] { return !m_mTempLinks.empty(); });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::TempLinks() const
{
    return Traced("CCoData::TempLinks", trace::kMethod, [&] { return MakeCoRange(m_mTempLinks); });
}

void CCoData::ClearTempLinks()
{
    Traced("CCoData::ClearTempLinks", trace::kMethod, [&] { m_mTempLinks.clear(); });
}

CMVErrorData* CCoData::GetErrorData() const
{
    return Traced("CCoData::GetErrorData", trace::kQuery, [&] { return m_pErrorData; });
}

CCoRange<CCoData::LinkMap::const_iterator> CCoData::LinksByName() const
{
    return Traced("CCoData::LinksByName", trace::kMethod,
                  [&] { return MakeCoRange(m_mLinksByName); });
}
