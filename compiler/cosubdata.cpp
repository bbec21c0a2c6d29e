/*
 * Holds the bookkeeping behind one sub-grammar record: nodes, links and token numbers are gathered
 * through the Register and Add methods, then completed and read back through queries and ranges.
 * The constructor only notes the start link, so that link must also be passed to `Register` before
 * `CompUsedTokenSets` can find it by name and walk the graph from it. Token numbers sit in one
 * overall set, and further sets and lists sort them by kind. `Melt` copies pointers from another
 * record, after which two records list the same owned nodes, and the absorbed one has to be
 * emptied with `Clear(true)` before it is destroyed. Method bodies run as lambdas handed to
 * `Traced`, so a `return` inside one leaves the lambda and its value is passed on.
 */
#include "compiler/cosubdata.h"

#include <algorithm>

#include "compiler/mvscanner.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_any.h"
#include "grammar/production_cond.h"
#include "grammar/production_if.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"
#include "project/token.h"

namespace {

// Deletes every node of `nodes` and empties it.
template <class Node>
void DeleteAll(std::vector<Node*>& nodes)
{
    // Deletes through the element type, which must be complete here; the header only
    // forward-declares the node classes, so this source includes their definitions. Null entries
    // are harmless to `delete`, but a node listed twice would be deleted twice.
    for (Node* node : nodes) delete node;
    // Emptying the list makes a repeated call harmless, for instance when the destructor runs
    // after an explicit `Clear`.
    nodes.clear();
}

// Appends each entry of `from` that `to` does not hold yet, in `from`'s order.
template <class T>
void AppendMissing(std::vector<T*>& to, const std::vector<T*>& from)
{
    // The search covers entries appended by this same loop, so duplicates inside `from` collapse
    // too: {a, b} with {b, c, c} gives {a, b, c}. This keeps a melted node from being listed, and
    // later deleted, twice.
    for (T* entry : from)
        if (std::find(to.begin(), to.end(), entry) == to.end()) to.push_back(entry);
}

}  // namespace

CCoSubData::CCoSubData(uint64_t serial, CProduction_LINK* startLink, std::vector<CToken*>* tokens,
                       signed char systemType)
    : m_nSerial(serial), m_cSystemType(systemType), m_pTokens(tokens)
{
    // `startLink` must not be null, since its name is read at once. The name is kept as a copy
    // because later lookups go by name, not by this pointer.
    Traced("CCoSubData::CCoSubData", trace::kMethod, [&] {
        m_sStartRulename = startLink->GetName();
        m_vStartLinks.push_back(startLink);
        Init();
    });
}

CCoSubData::~CCoSubData()
{
    // Passes false, so nodes still listed are deleted. A record whose nodes were melted into
    // another must have gone through `Clear(true)` first, or the absorber would be left with
    // dangling pointers.
    Traced("CCoSubData::~CCoSubData", trace::kMethod, [&] { Clear(false); });
}

void CCoSubData::Init()
{
    Traced("CCoSubData::Init", trace::kMethod, [] {});
}

void CCoSubData::Clear(bool all)
{
    Traced("CCoSubData::Clear", trace::kMethod, [&] {
        m_sStartRulename.clear();
        // Dropping the pointers here leaves the deleting calls below with empty lists, so the
        // nodes live on in the absorber. With `all` false this block is skipped and those same
        // calls delete the nodes.
        if (all) {
            m_vNodeVals.clear();
            m_vLAVals.clear();
            m_vNTermVals.clear();
            m_vSkipVals.clear();
            m_vAnyVals.clear();
            m_vTermVals.clear();
            m_mLookAheadLinks.clear();
            m_setInclusions.clear();
        }
        SkipValClear();
        AnyValClear();
        NTermValClear();
        // Links are only forgotten, not deleted, because the record does not own them. The list
        // and its lookup set have to be emptied together, or `IsLinkRegistered` would answer for
        // links no longer listed.
        m_vLinkVals.clear();
        m_setLinkVals.clear();
        m_vOwnLinkVals.clear();
        m_mLookAheadLinks.clear();
        GraphClear();
        LAClear();
        m_AllSubTokensSet.Clear();
        m_AllSubLiteralsSet.Clear();
        m_AllSubRegexsSet.Clear();
        m_AllSubDynsSet.Clear();
        m_vLiteralTokens.clear();
        m_vRegexTokens.clear();
        m_vStartLinks.clear();
    });
}

signed char CCoSubData::GetSystemType() const
{
    return Traced("CCoSubData::GetSystemType", trace::kQuery, [&] { return m_cSystemType; });
}

std::string CCoSubData::GetStartRulename() const
{
    return Traced("CCoSubData::GetStartRulename", trace::kQuery, [&] { return m_sStartRulename; });
}

void CCoSubData::AddTokenSym(int32_t n)
{
    // Records the number without a kind. A later `AddLiteralToken` or `AddRegexToken` for it then
    // returns early, and `CompUsedTokenSets` is what sorts it into a kind.
    Traced("CCoSubData::AddTokenSym", trace::kStep, [&] { m_AllSubTokensSet.Add(n); });
}

void CCoSubData::AddLiteralToken(int32_t n, CToken* token)
{
    Traced("CCoSubData::AddLiteralToken", trace::kStep, [&] {
        // The test is on the all-token set, not the literal set, so the first registration of a
        // number decides its kind. If 5 was added as a regular expression, adding it here changes
        // nothing; set and list grow together or not at all.
        if (m_AllSubTokensSet.Contains(n)) return;
        m_AllSubTokensSet.Add(n);
        m_AllSubLiteralsSet.Add(n);
        m_vLiteralTokens.push_back(token);
    });
}

void CCoSubData::AddRegexToken(int32_t n, CToken* token)
{
    Traced("CCoSubData::AddRegexToken", trace::kStep, [&] {
        if (m_AllSubTokensSet.Contains(n)) return;
        m_AllSubTokensSet.Add(n);
        m_AllSubRegexsSet.Add(n);
        m_vRegexTokens.push_back(token);
    });
}

void CCoSubData::AddDynamicSym(int32_t n)
{
    Traced("CCoSubData::AddDynamicSym", trace::kStep, [&] {
        // A number already known as literal or regular expression keeps that kind and does not
        // become dynamic as well.
        if (m_AllSubTokensSet.Contains(n)) return;
        m_AllSubDynsSet.Add(n);
        m_AllSubTokensSet.Add(n);
    });
}

void CCoSubData::CompUsedTokenSets()
{
    Traced("CCoSubData::CompUsedTokenSets", trace::kMethod, [&] {
        // Only links passed to `Register` are searched, so the start link stored by the
        // constructor is not enough by itself.
        CProduction_LINK* start = GetLinkVal(m_sStartRulename);
        // The sets are completed from the start rule's graph: without it
        // there is nothing to walk, and guessing would hide a driver fault.
        if (start == nullptr) throw CWhatErrorInternal("start rule not registered");
        SUsedTokensWalk walk;
        // The walk adds to the numbers already present, so tokens that were declared but are not
        // reached from the start rule stay in the set and are sorted below too.
        start->CompUsedTokensSet(m_AllSubTokensSet, walk);
        const std::vector<CToken*>& tokens = *m_pTokens;
        // Only the kind sets change inside the loop, never the set being walked. The kind sets
        // also serve as the duplicate check, so a second call does not list a token again.
        for (int32_t n = m_AllSubTokensSet.First(); n != -1; n = m_AllSubTokensSet.Next(n)) {
            // Token n sits at index n-1. With a table of 3 tokens, number 3 reads index 2, while 0
            // and 4 are skipped here but remain in the all-token set.
            if (n < 1 || static_cast<std::size_t>(n) > tokens.size()) continue;
            CToken* token = tokens[static_cast<std::size_t>(n) - 1];
            if (token->IsLiteral()) {
                // A dynamic literal is kept out of the literal set and list. The dynamic test
                // applies to literals alone; other tokens go to the regular-expression side.
                if (token->GetDynamic() || m_AllSubLiteralsSet.Contains(n)) continue;
                m_AllSubLiteralsSet.Add(n);
                m_vLiteralTokens.push_back(token);
            } else if (!m_AllSubRegexsSet.Contains(n)) {
                m_AllSubRegexsSet.Add(n);
                m_vRegexTokens.push_back(token);
            }
        }
    });
}

CBSet& CCoSubData::GetAllSubTokensSet()
{
    // The explicit `CBSet&` return type is needed because a lambda otherwise returns a copy.
    // Callers get the live set, so changes they make are changes to the record, and keeping the
    // kind sets consistent with it is then up to them.
    return Traced("CCoSubData::GetAllSubTokensSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllSubTokensSet; });
}

CBSet& CCoSubData::GetAllSubLiteralsSet()
{
    return Traced("CCoSubData::GetAllSubLiteralsSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllSubLiteralsSet; });
}

CBSet& CCoSubData::GetAllSubRegexsSet()
{
    return Traced("CCoSubData::GetAllSubRegexsSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllSubRegexsSet; });
}

CBSet& CCoSubData::GetAllSubDynsSet()
{
    return Traced("CCoSubData::GetAllSubDynsSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllSubDynsSet; });
}

void CCoSubData::SetGlobalScanner(CMVScanner* scanner)
{
    Traced("CCoSubData::SetGlobalScanner", trace::kMethod, [&] { m_pGlobalScanner = scanner; });
}

CMVScanner* CCoSubData::GetGlobalScanner() const
{
    return Traced("CCoSubData::GetGlobalScanner", trace::kMethod, [&] { return m_pGlobalScanner; });
}

void CCoSubData::SetGlobalAnyScanner(CMVScanner* scanner)
{
    Traced("CCoSubData::SetGlobalAnyScanner", trace::kMethod,
           [&] { m_pGlobalAnyScanner = scanner; });
}

CMVScanner* CCoSubData::GetGlobalAnyScanner() const
{
    return Traced("CCoSubData::GetGlobalAnyScanner", trace::kMethod,
                  [&] { return m_pGlobalAnyScanner; });
}

CMVIgnoreScanner* CCoSubData::GetGlobalIgnoreScanner() const
{
    return Traced("CCoSubData::GetGlobalIgnoreScanner", trace::kMethod, [&] {
        // Asks the current global scanner on each call and stores nothing, so a later
        // `SetGlobalScanner` takes effect at once.
        return m_pGlobalScanner ? m_pGlobalScanner->GetIgnoreScanner() : nullptr;
    });
}

CMVLiteralScanner* CCoSubData::GetGlobalLiteralScanner() const
{
    return Traced("CCoSubData::GetGlobalLiteralScanner", trace::kMethod, [&] {
        return m_pGlobalScanner ? m_pGlobalScanner->GetLiteralScanner() : nullptr;
    });
}

CMVRegexScanner* CCoSubData::GetGlobalRegexScanner() const
{
    return Traced("CCoSubData::GetGlobalRegexScanner", trace::kMethod,
                  [&] { return m_pGlobalScanner ? m_pGlobalScanner->GetRegexScanner() : nullptr; });
}

CProduction_SKIP* CCoSubData::Register(CProduction_SKIP* node)
{
    return Traced("CCoSubData::Register(CProduction_SKIP*", trace::kMethod, [&] {
        // From here on the record deletes the node, so register a node once and do not delete it
        // elsewhere.
        m_vSkipVals.push_back(node);
        return node;
    });
}

CProduction_ANY* CCoSubData::Register(CProduction_ANY* node)
{
    return Traced("CCoSubData::Register(CProduction_ANY*", trace::kMethod, [&] {
        m_vAnyVals.push_back(node);
        return node;
    });
}

void CCoSubData::Register(CProduction_T* node)
{
    // Unlike the SKIP and ANY overloads, this takes no ownership: the list is never passed to
    // `DeleteAll`.
    Traced("CCoSubData::Register(CProduction_T*", trace::kMethod,
           [&] { m_vTermVals.push_back(node); });
}

CProduction_LINK* CCoSubData::Register(CProduction_LINK* link)
{
    return Traced("CCoSubData::Register(CProduction_LINK*", trace::kMethod, [&] {
        m_vLinkVals.push_back(link);
        // The list keeps order and the set answers membership. A link registered twice appears
        // twice in the list but once in the set, so callers wanting unique entries should ask
        // `IsLinkRegistered` first.
        m_setLinkVals.insert(link);
        return link;
    });
}

CProduction_IF* CCoSubData::Register(CProduction_IF* node)
{
    return Traced("CCoSubData::Register(CProduction_IF*", trace::kMethod, [&] {
        // Overloads are chosen by the static pointer type. An IF node passed as a plain
        // `CProduction*` would land in the inner-node list instead of this one.
        m_vLAVals.push_back(node);
        return node;
    });
}

CProduction_COND* CCoSubData::Register(CProduction_COND* node)
{
    return Traced("CCoSubData::Register(CProduction_COND*", trace::kMethod, [&] {
        m_vLAVals.push_back(node);
        return node;
    });
}

CProduction* CCoSubData::Register(CProduction* node)
{
    return Traced("CCoSubData::Register(CProduction*", trace::kMethod, [&] {
        // Nonterminals belong to the list filled by `NewNTermVal`; accepting one here as well
        // would have it deleted twice. The check comes before the insertion, so a refused node is
        // not taken over.
        if (node->GetType() == ENodeKind::NT) throw CWhatError("NT in GraphNodes");
        m_vNodeVals.push_back(node);
        return node;
    });
}

CProduction_LINK* CCoSubData::RegisterOwn(CProduction_LINK* link)
{
    return Traced("CCoSubData::RegisterOwn(CProduction_LINK*", trace::kMethod, [&] {
        // This list is separate from the registered links: a link entered only here is not found
        // by `GetLinkVal` or `IsLinkRegistered`.
        m_vOwnLinkVals.push_back(link);
        return link;
    });
}

bool CCoSubData::IsLinkRegistered(const CProduction_LINK* link) const
{
    return Traced("CCoSubData::IsLinkRegistered", trace::kMethod,
                  [&] { return m_setLinkVals.count(link) != 0; });
}

CProduction_LINK* CCoSubData::GetLinkVal(const std::string& name) const
{
    return Traced("CCoSubData::GetLinkVal", trace::kMethod,
                  [&] { return FindT(name, m_vLinkVals); });
}

CProduction_NT* CCoSubData::NewNTermVal(int32_t position, const std::string& name,
                                        CProduction_LINK* link)
{
    return Traced("CCoSubData::NewNTermVal", trace::kMethod, [&] {
        // The unique pointer holds the node until the list has it, so the node is freed if
        // `push_back` throws. Ownership passes to the list only with the `release` below.
        auto node = std::make_unique<CProduction_NT>(position, link, name);
        node->SetFirstChild(link);
        m_vNTermVals.push_back(node.get());
        return node.release();
    });
}

CProduction_SKIP* CCoSubData::FindSkip(int32_t n) const
{
    // The return type is spelled out because the two returns, a node pointer and `nullptr`, have
    // different types and could not be deduced.
    return Traced("CCoSubData::FindSkip", trace::kMethod, [&]() -> CProduction_SKIP* {
        for (CProduction_SKIP* node : m_vSkipVals)
            if (node != nullptr && node->IsSym(n)) return node;
        return nullptr;
    });
}

bool CCoSubData::RegisterByName(CProduction_LINK* link)
{
    return Traced("CCoSubData::RegisterByName", trace::kMethod,
                  [&] { return m_mLookAheadLinks.emplace(link->GetName(), link).second; });
}

bool CCoSubData::AddInclusion(const std::string& name)
{
    // Returns true only the first time a name is entered, so a caller can use the result to handle
    // each inclusion once.
    return Traced("CCoSubData::AddInclusion", trace::kMethod,
                  [&] { return m_setInclusions.insert(name).second; });
}

void CCoSubData::SkipValClear()
{
    Traced("CCoSubData::SkipValClear", trace::kMethod, [&] { DeleteAll(m_vSkipVals); });
}

void CCoSubData::AnyValClear()
{
    Traced("CCoSubData::AnyValClear", trace::kMethod, [&] { DeleteAll(m_vAnyVals); });
}

void CCoSubData::NTermValClear()
{
    Traced("CCoSubData::NTermValClear", trace::kMethod, [&] { DeleteAll(m_vNTermVals); });
}

void CCoSubData::GraphClear()
{
    Traced("CCoSubData::GraphClear", trace::kMethod, [&] { DeleteAll(m_vNodeVals); });
}

void CCoSubData::LAClear()
{
    Traced("CCoSubData::LAClear", trace::kMethod, [&] { DeleteAll(m_vLAVals); });
}

void CCoSubData::Melt(CCoSubData* other)
{
    Traced("CCoSubData::Melt", trace::kMethod, [&] {
        // Melting a record into itself would append to lists while they are being read, so it is
        // skipped, as is null.
        if (other == nullptr || other == this) return;
        AppendMissing(m_vNodeVals, other->m_vNodeVals);
        AppendMissing(m_vLAVals, other->m_vLAVals);
        // The set insertion doubles as the duplicate test. Links must be merged before the start
        // link is looked up at the end, since that lookup searches this record's own links.
        for (CProduction_LINK* link : other->m_vLinkVals)
            if (m_setLinkVals.insert(link).second) m_vLinkVals.push_back(link);
        AppendMissing(m_vOwnLinkVals, other->m_vOwnLinkVals);
        AppendMissing(m_vNTermVals, other->m_vNTermVals);
        AppendMissing(m_vTermVals, other->m_vTermVals);
        AppendMissing(m_vSkipVals, other->m_vSkipVals);
        AppendMissing(m_vAnyVals, other->m_vAnyVals);
        // Going through the Add methods keeps the sets and lists in step and skips numbers already
        // known here. Numbers that `other` holds without a kind are not carried over by this step.
        for (CToken* token : other->m_vLiteralTokens) AddLiteralToken(token->GetSym(), token);
        for (CToken* token : other->m_vRegexTokens) AddRegexToken(token->GetSym(), token);
        // Unites the dynamic numbers only, without entering them in the all-token set.
        m_AllSubDynsSet.Unite(other->m_AllSubDynsSet);
        // Callers walk the start links as links: a record whose start rule
        // was never registered adds none.
        if (CProduction_LINK* start = GetLinkVal(other->m_sStartRulename))
            m_vStartLinks.push_back(start);
    });
}

CCoRange<std::vector<CProduction_ANY*>::const_iterator> CCoSubData::AnyTokens() const
{
    // The range refers to the live container. Registering another ANY node while walking it can
    // reallocate the vector and invalidate the iterators; the same holds for the other vector
    // ranges below.
    return Traced("CCoSubData::AnyTokens", trace::kStep, [&] { return MakeCoRange(m_vAnyVals); });
}

CCoRange<CCoSubData::LinkVector::const_iterator> CCoSubData::LinkVals() const
{
    return Traced("CCoSubData::LinkVals", trace::kMethod, [&] { return MakeCoRange(m_vLinkVals); });
}

CCoRange<CCoSubData::LinkVector::const_iterator> CCoSubData::OwnLinkVals() const
{
    return Traced("CCoSubData::OwnLinkVals", trace::kMethod,
                  [&] { return MakeCoRange(m_vOwnLinkVals); });
}

CCoRange<CCoSubData::LinkVector::const_iterator> CCoSubData::MeltedStartrules() const
{
    return Traced("CCoSubData::MeltedStartrules", trace::kMethod,
                  [&] { return MakeCoRange(m_vStartLinks); });
}

CCoRange<CCoSubData::LinkMap::const_iterator> CCoSubData::LookAheadLinks() const
{
    // Iterates a map, so the order is by name and not by time of registration.
    return Traced("CCoSubData::LookAheadLinks", trace::kMethod,
                  [&] { return MakeCoRange(m_mLookAheadLinks); });
}

CCoRange<CCoSubData::NodeVector::const_iterator> CCoSubData::NodeVals() const
{
    return Traced("CCoSubData::NodeVals", trace::kMethod, [&] { return MakeCoRange(m_vNodeVals); });
}

CCoRange<CCoSubData::NodeVector::const_iterator> CCoSubData::LAVals() const
{
    return Traced("CCoSubData::LAVals", trace::kMethod, [&] { return MakeCoRange(m_vLAVals); });
}

CCoRange<std::vector<CProduction_NT*>::const_iterator> CCoSubData::NTermVals() const
{
    return Traced("CCoSubData::NTermVals", trace::kMethod,
                  [&] { return MakeCoRange(m_vNTermVals); });
}

CCoRange<std::vector<CProduction_T*>::const_iterator> CCoSubData::TermVals() const
{
    return Traced("CCoSubData::TermVals", trace::kMethod, [&] { return MakeCoRange(m_vTermVals); });
}

CCoRange<std::vector<CProduction_SKIP*>::const_iterator> CCoSubData::SkipVals() const
{
    return Traced("CCoSubData::SkipVals", trace::kMethod, [&] { return MakeCoRange(m_vSkipVals); });
}

CCoRange<std::set<std::string>::const_iterator> CCoSubData::Inclusions() const
{
    // The names come in sorted order, whatever order they were added in.
    return Traced("CCoSubData::Inclusions", trace::kMethod,
                  [&] { return MakeCoRange(m_setInclusions); });
}
