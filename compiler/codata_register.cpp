// Registration of nodes, production heads and member functions in the
// compile store, the dependencies between productions, the actual record's
// token sets, and the clearing operations with which `Clear` frees what the
// store owns.
#include "compiler/codata.h"

#include <memory>

#include "compiler/cosubdata.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/mvskipscanner.h"
#include "grammar/parsestateplugin.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "persistence/functionscript.h"
#include "project/memberfunction.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "runtime/pstate.h"

namespace {

// Numbers a graph node with the next node number. Nothing looks a node up
// by its number, so the store files none by it: a large grammar has tens of
// thousands of such nodes.
template <class Node>
Node* NumberNode(Node* node, int32_t& next)
{
    // The post-increment hands out the current value and advances the caller's counter through the
    // reference: with `next` at 7 the node gets 7 and the counter moves to 8. The callers pass
    // `m_nNextNodeNo`, so the node kinds numbered here share one sequence and never get the same
    // number from it.
    node->SetSym(next++);
    return node;
}

}  // namespace

// General case for nodes without an overload of their own. It numbers the node, passes it to the
// actual record and returns whatever that record's `Register` returns.
CProduction* CCoData::Register(CProduction* node)
{
    return Traced("CCoData::Register(CProduction*", trace::kMethod, [&] {
        // Fetched before the node is numbered, so that a failure here would use up no number.
        CCoSubData* actual = RequireActual();
        return actual->Register(NumberNode(node, m_nNextNodeNo));
    });
}

CProduction_SEM* CCoData::Register(CProduction_SEM* node)
{
    return Traced("CCoData::Register(CProduction*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        // The cast selects the record's overload for the base class. That call's result is dropped
        // and `node` returned instead, so the caller keeps the derived pointer type.
        actual->Register(static_cast<CProduction*>(NumberNode(node, m_nNextNodeNo)));
        return node;
    });
}

CProduction_ALT* CCoData::Register(CProduction_ALT* node)
{
    return Traced("CCoData::Register(CProduction*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        actual->Register(static_cast<CProduction*>(NumberNode(node, m_nNextNodeNo)));
        return node;
    });
}

CProduction_IF* CCoData::Register(CProduction_IF* node)
{
    return Traced("CCoData::Register(CProduction*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        // Without a cast, `NumberNode` yields a `CProduction_IF*`, so the record's overload is
        // chosen for that type and its result is passed on.
        return actual->Register(NumberNode(node, m_nNextNodeNo));
    });
}

CProduction_COND* CCoData::Register(CProduction_COND* node)
{
    return Traced("CCoData::Register(CProduction*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        return actual->Register(NumberNode(node, m_nNextNodeNo));
    });
}

CProduction_BR* CCoData::Register(CProduction_BR* node)
{
    return Traced("CCoData::Register(CProduction_BR*", trace::kMethod, [&] {
        // No number is drawn from `m_nNextNodeNo` here; the node reaches the record with the
        // number it already has.
        RequireActual()->Register(static_cast<CProduction*>(node));
        return node;
    });
}

CProduction_T* CCoData::Register(CProduction_T* node)
{
    return Traced("CCoData::Register(CProduction_T*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        // This list owns the node: `TermValClear` deletes its entries. There is no check for
        // duplicates, so a node must be registered here once, or it would be deleted twice.
        m_vTermVals.push_back(node);
        actual->Register(node);
        return node;
    });
}

// The store neither numbers nor lists this node; the actual record alone takes it.
CProduction_SKIP* CCoData::Register(CProduction_SKIP* node)
{
    return Traced("CCoData::Register(CProduction_SKIP*", trace::kMethod,
                  [&] { return RequireActual()->Register(node); });
}

CProduction_ANY* CCoData::Register(CProduction_ANY* node)
{
    return Traced("CCoData::Register(CProduction_ANY*", trace::kMethod,
                  [&] { return RequireActual()->Register(node); });
}

// May be called repeatedly for the same link, for instance from several records. The first call
// numbers it and enters it in the store's maps; later calls just add it to the link list and to
// the record that is actual then.
CProduction_LINK* CCoData::Register(CProduction_LINK* link)
{
    return Traced("CCoData::Register(CProduction_LINK*", trace::kMethod, [&] {
        CCoSubData* actual = RequireActual();
        // A number of 0 means not yet numbered, so the counter must never hand out 0, or the link
        // would be taken for new again. Example: with the counter at 5, the first call gives the
        // link 5 and leaves 6; a second call from another record skips this block.
        if (link->GetSym() == 0) {
            const int32_t n = m_nNextLinkNo;
            m_mLinksByNumber[n] = link;
            // A look-ahead production is found by name through its own
            // registration only.
            if (actual->GetSystemType() != systype::kLookAhead)
                m_mLinksByName[link->GetName()] = link;
            m_nNextLinkNo = n + 1;
            link->SetSym(n);
            // Reached on first numbering alone, so exactly one record gets the link as its own,
            // while others that meet it later merely register it.
            actual->RegisterOwn(link);
        }
        // Runs on every call, so a link registered by two records stands in this list twice.
        m_vLinkVals.push_back(link);
        return actual->Register(link);
    });
}

// Asks the actual record alone; `FindFirstSystemOf` is the search across the records.
bool CCoData::IsLinkRegistered(CProduction_LINK* link) const
{
    return Traced("CCoData::IsLinkRegistered", trace::kMethod,
                  [&] { return RequireActual()->IsLinkRegistered(link); });
}

void CCoData::AddTestLink(CProduction_LINK* link)
{
    Traced("CCoData::AddTestLink", trace::kStep, [&] { m_vTestLinks.push_back(link); });
}

void CCoData::AddSemanticLink(CProduction_LINK* link)
{
    // `emplace` keeps the first link entered under a name and ignores later ones, whereas in
    // `m_mLinksByName` the last one wins.
    Traced("CCoData::AddSemanticLink", trace::kMethod,
           [&] { m_mSemanticLinks.emplace(link->GetName(), link); });
}

CProduction_LINK* CCoData::FindRepositoryLink(const std::string& name) const
{
    return Traced("CCoData::FindRepositoryLink", trace::kMethod, [&]() -> CProduction_LINK* {
        // The project's own productions take precedence. The test links are searched when there is
        // no project data or when it does not know the name.
        if (m_pApplData != nullptr)
            if (CProduction_LINK* link = m_pApplData->FindProduction(name)) return link;
        return FindT(name, m_vTestLinks);
    });
}

CProduction_NT* CCoData::NewNTermVal(int32_t position, const std::string& name,
                                     CProduction_LINK* link)
{
    return Traced("CCoData::NewNTermVal", trace::kMethod, [&] {
        CProduction_NT* node = RequireActual()->NewNTermVal(position, name, link);
        // The map's size serves as the next key: with three entries, 0 to 2, the new node gets 3.
        // This holds as long as single entries are never erased, since the size would then repeat
        // a key in use.
        const auto k = static_cast<int32_t>(m_mNTermVals.size());
        node->SetSym(k);
        // The link remembers its uses by number; `GetNTermVal` turns such a number back into the
        // node.
        link->InstancesAddItem(k);
        m_mNTermVals[k] = node;
        return node;
    });
}

CProduction_NT* CCoData::GetNTermVal(int32_t n) const
{
    return Traced("CCoData::GetNTermVal", trace::kMethod, [&]() -> CProduction_NT* {
        const auto it = m_mNTermVals.find(n);
        return it == m_mNTermVals.end() ? nullptr : it->second;
    });
}

CMemberFunction* CCoData::DeclareMemberFunction(CFunctionScript* script)
{
    return Traced("CCoData::DeclareMemberFunction", trace::kMethod, [&] {
        auto function = std::make_unique<CMemberFunction>(
            script->GetName(), script->GetCsqu(), script->GetParams(), script->GetReturntype());
        // The smart pointer still owns the function here, so it is freed if growing the vector
        // throws. After `release` the list is the owner, `ClearMemberFunctions` deletes it, and
        // the returned pointer must not be deleted by the caller.
        m_vMemberFunctions.push_back(function.get());
        return function.release();
    });
}

CMemberFunction* CCoData::FindMemberFunction(const std::string& name) const
{
    return Traced("CCoData::FindMemberFunction", trace::kMethod,
                  [&] { return FindT(name, m_vMemberFunctions); });
}

void CCoData::AddDependency(const std::string& name, const std::string& calledName)
{
    // The subscript creates the entry on a name's first dependency. The two getters use `find`, so
    // asking about a name never adds one.
    Traced("CCoData::AddDependency", trace::kQuery,
           [&] { m_mDependencies[name].insert(calledName); });
}

namespace {
// The position both ends give for a name without dependencies.
const CCoData::DependencySet& NoDependencies()
{
    // Static because begin and end are fetched in separate calls: both must come from the same
    // living container for the comparison to be valid and the loop to run zero times.
    static const CCoData::DependencySet kNone;
    return kNone;
}
}  // namespace

CCoData::DependencySet::const_iterator CCoData::GetDependenciesBegin(const std::string& name) const
{
    return Traced("CCoData::GetDependenciesBegin", trace::kQuery, [&] {
        const auto it = m_mDependencies.find(name);
        // Pair this with `GetDependenciesEnd` for the same name, with no `AddDependency` in
        // between. If the name's first dependency were added between the calls, begin would belong
        // to the shared empty set and end to the new one.
        return it == m_mDependencies.end() ? NoDependencies().begin() : it->second.begin();
    });
}

CCoData::DependencySet::const_iterator CCoData::GetDependenciesEnd(const std::string& name) const
{
    return Traced("CCoData::GetDependenciesEnd", trace::kQuery, [&] {
        const auto it = m_mDependencies.find(name);
        return it == m_mDependencies.end() ? NoDependencies().end() : it->second.end();
    });
}

// Gives access to the actual record's own set, so changes made through the reference land in that
// record. The lambda's explicit return type is needed, since a deduced one would yield a copy. A
// reference kept by the caller stays with its record even when another becomes actual.
CBSet& CCoData::GetAllSubTokensSet()
{
    return Traced("CCoData::GetAllSubTokensSet", trace::kMethod,
                  [&]() -> CBSet& { return RequireActual()->GetAllSubTokensSet(); });
}

CBSet& CCoData::GetAllSubLiteralsSet()
{
    return Traced("CCoData::GetAllSubLiteralsSet", trace::kMethod,
                  [&]() -> CBSet& { return RequireActual()->GetAllSubLiteralsSet(); });
}

CBSet& CCoData::GetAllSubRegexsSet()
{
    return Traced("CCoData::GetAllSubRegexsSet", trace::kMethod,
                  [&]() -> CBSet& { return RequireActual()->GetAllSubRegexsSet(); });
}

CBSet& CCoData::GetAllSubDynsSet()
{
    return Traced("CCoData::GetAllSubDynsSet", trace::kMethod,
                  [&]() -> CBSet& { return RequireActual()->GetAllSubDynsSet(); });
}

namespace {
CCoSubData* FindIn(const CCoData::SubDataMap& records, const std::string& name)
{
    const auto it = records.find(name);
    return it == records.end() ? nullptr : it->second;
}

// Deletes every record of `records` but `keep` and empties the map.
void DeleteRecords(CCoData::SubDataMap& records, const CCoSubData* keep)
{
    // The main record may be listed in one of these maps too. It is skipped here, yet its entry
    // disappears with the others below, leaving `m_pMainSubData` to reach it.
    for (auto& entry : records)
        if (entry.second != keep) delete entry.second;
    records.clear();
}
}  // namespace

CCoSubData* CCoData::FindInclusionData(const std::string& name) const
{
    return Traced("CCoData::FindInclusionData", trace::kMethod,
                  [&] { return FindIn(m_mInclusionSubData, name); });
}

CCoSubData* CCoData::FindUsedByItpData(const std::string& name) const
{
    return Traced("CCoData::FindUsedByItpData", trace::kMethod,
                  [&] { return FindIn(m_mUsedByItpSubData, name); });
}

CCoSubData* CCoData::FindLookAheadData(const std::string& name) const
{
    return Traced("CCoData::FindLookAheadData", trace::kMethod,
                  [&] { return FindIn(m_mLookAheadSubData, name); });
}

CCoRange<CCoData::LexicalStateMap::const_iterator> CCoData::LexicalStates() const
{
    // The range runs over the live map, so a loop over it must not span `MeltOverlaps`, which
    // erases entries.
    return Traced("CCoData::LexicalStates", trace::kMethod,
                  [&] { return MakeCoRange(m_mLexicalStates); });
}

CCoRange<std::vector<CProduction_LINK*>::const_iterator> CCoData::LinkVals() const
{
    // These are the actual record's links, not the store-wide list `m_vLinkVals`.
    return Traced("CCoData::LinkVals", trace::kMethod, [&] { return RequireActual()->LinkVals(); });
}

void CCoData::TermValClear()
{
    Traced("CCoData::TermValClear", trace::kMethod, [&] {
        for (CProduction_T* node : m_vTermVals) delete node;
        m_vTermVals.clear();
    });
}

void CCoData::ClearToken()
{
    Traced("CCoData::ClearToken", trace::kMethod, [&] {
        for (CToken* token : m_vTokens) delete token;
        m_vTokens.clear();
        ForgetUsedLiteralTexts();
    });
}

void CCoData::ClearMemberFunctions()
{
    Traced("CCoData::ClearMemberFunctions", trace::kMethod, [&] {
        for (CMemberFunction* function : m_vMemberFunctions) delete function;
        m_vMemberFunctions.clear();
    });
}

void CCoData::UsedByItpSubDataClear()
{
    // Needs `m_pMainSubData` still set: were it already null, a main record listed in this map
    // would be deleted along with the rest.
    Traced("CCoData::UsedByItpSubDataClear", trace::kMethod,
           [&] { DeleteRecords(m_mUsedByItpSubData, m_pMainSubData); });
}

void CCoData::InclusionsSubDataClear()
{
    Traced("CCoData::InclusionsSubDataClear", trace::kMethod,
           [&] { DeleteRecords(m_mInclusionSubData, m_pMainSubData); });
}

void CCoData::LookAheadSubDataClear()
{
    Traced("CCoData::LookAheadSubDataClear", trace::kMethod,
           [&] { DeleteRecords(m_mLookAheadSubData, m_pMainSubData); });
}

void CCoData::InclusionsClear()
{
    Traced("CCoData::InclusionsClear", trace::kMethod, [&] {
        for (auto& entry : m_mInclusions) delete entry.second;
        m_mInclusions.clear();
        // Reset without a delete of its own, so that no pointer to a freed inclusion can remain.
        m_pGlobalInclusion = nullptr;
    });
}

void CCoData::ClearLocalScanner()
{
    Traced("CCoData::ClearLocalScanner", trace::kMethod, [&] {
        // Comes before any scanner is freed, so whatever dropping the plugin involves still finds
        // them alive.
        DropPlugin();
        for (auto& entry : m_mIgnoreRegexScanners) delete entry.second;
        m_mIgnoreRegexScanners.clear();
        for (auto& entry : m_mIgnoreCharScanners) delete entry.second;
        m_mIgnoreCharScanners.clear();
        // Here and in the regex map the keys are owned pointers as well as the values, so both are
        // deleted; the other scanner maps own their values alone. The freed keys stay in the map
        // until `clear`, so no lookup may come in between.
        for (auto& entry : m_mLiteralScanners) {
            delete entry.first;
            delete entry.second;
        }
        m_mLiteralScanners.clear();
        for (auto& entry : m_mRegexScanners) {
            delete entry.first;
            delete entry.second;
        }
        m_mRegexScanners.clear();
        for (auto& entry : m_mSkipScanners) delete entry.second;
        m_mSkipScanners.clear();
    });
}
