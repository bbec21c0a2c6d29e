// The life cycle of the compile store: construction, `Init` with the special
// tokens, `Clear`, the compile-time plug-in and the selection of the actual
// record. Tokens, registration, sub-grammars, scanners and melting live in
// the other codata_*.cpp files; compiler/codata.h tells the data flow.
#include "compiler/codata.h"

#include "compiler/cosubdata.h"
#include "compiler/mvscanner.h"
#include "grammar/parsestateplugin.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "grammar/production_t.h"
#include "project/token.h"
#include "runtime/pstate.h"

// Ordering by serial rather than by pointer keeps a walk over `m_mOverlaps` the same from run to
// run. Both keys are dereferenced, so a null or deleted record must not take part in a lookup or
// insertion.
bool CCoData::SCreationLess::operator()(const CCoSubData* a, const CCoSubData* b) const
{
    return a->GetSerial() < b->GetSerial();
}

// Only borrows its two arguments. Until `Init` has run there is no record and no token, and
// whatever goes through `RequireActual` throws.
CCoData::CCoData(CMVErrorData* errors, CMVApplData* project)
    : m_pApplData(project), m_pErrorData(errors)
{
    Traced("CCoData::CCoData", trace::kMethod, [] {});
}

CCoData::~CCoData()
{
    Traced("CCoData::~CCoData", trace::kMethod, [&] { Clear(false); });
}

// Runs both from the destructor and from a repeated `Init`, so owned pointers deleted here are
// also nulled. `m_nNextSerial` is left alone: serials stay unique over the store's whole life, not
// just one compilation.
void CCoData::Clear(bool bAll)
{
    Traced("CCoData::Clear", trace::kMethod, [&] {
        // Nothing else owns what the store holds: handing it away here
        // would lose it, so both forms free alike.
        (void)bAll;
        TermValClear();
        m_vTestLinks.clear();
        m_mSemanticLinks.clear();
        ClearToken();
        ClearMemberFunctions();
        ClearLocalScanner();
        UsedByItpSubDataClear();
        InclusionsSubDataClear();
        LookAheadSubDataClear();
        InclusionsClear();
        m_mStartProdsUsedByItp.clear();
        m_mInclusionStartProds.clear();
        m_mLookAheadStartProds.clear();
        m_setFuncsUsedByItp.clear();
        m_setVarsUsedByItp.clear();
        m_mLinksByNumber.clear();
        m_vLinkVals.clear();
        m_mLinksByName.clear();
        m_mLexicalStates.clear();
        m_mOverlaps.clear();
        // The actual record is only an alias of the main record or of one from the three maps, so
        // it is dropped, not deleted.
        m_pActualSubData = nullptr;
        if (m_pMainSubData != nullptr) {
            m_pMainSubData->Clear(false);
            delete m_pMainSubData;
            m_pMainSubData = nullptr;
        }
        // Null unless `Init` had to make a start link. It goes after the main record, which was
        // constructed with it as its start link.
        delete m_pDummyLink;
        m_pDummyLink = nullptr;
        m_AllTokensSet.Clear();
        m_AllLiteralSet.Clear();
        m_AllRegexSet.Clear();
        m_AllDynamicSet.Clear();
        // These three lists borrow tokens that `m_vTokens` owns, so emptying them is enough.
        m_vLiteralTokens.clear();
        m_vRegexTokens.clear();
        m_vDynamicTokens.clear();
        // `m_setScanners` is the owning list; the indexes emptied below hold the same pointers or
        // places in this list and would dangle if they were kept.
        for (CMVScanner* scanner : m_setScanners) delete scanner;
        m_setScanners.clear();
        m_mScannersByParts.clear();
        m_mScannersByPartsAndSet.clear();
        m_vNextSameParts.clear();
        m_vNextSameSet.clear();
        m_setScannerMembers.clear();
        // With an empty registry nothing waits to be filed again, so a pending release is
        // cancelled.
        m_bScannersReleased = false;
        ++m_nScannerRefilings;
        for (auto& entry : m_mDependencies) entry.second.clear();
        m_mDependencies.clear();
        m_bTokensAdded = false;
        // Everything below pointed into what was just deleted, or numbers
        // from it: a store used again must not reach freed nodes.
        m_pGlobalInclusion = nullptr;
        m_mNTermVals.clear();
        m_mTempLinks.clear();
        m_mTempNewStartProdsUsedByItp.clear();
        m_mTempNewStartProdsForInclusion.clear();
        m_mTempNewStartProdsForLA.clear();
        m_mLookAheadLinksByName.clear();
    });
}

void CCoData::Init(CProduction_LINK* startLink, ParseState* parseState)
{
    Traced("CCoData::Init", trace::kMethod, [&] {
        m_pParseState = parseState;
        // A main record shows that the store was initialised before. Without clearing, the special
        // tokens would be appended to the old table: after a first `Init` alone, the new EOF,
        // number 1, would land at index 6 instead of 0.
        if (m_pMainSubData != nullptr) Clear(false);
        if (startLink == nullptr) {
            m_pDummyLink = new CProduction_LINK(kDummyStartName, kDummyStartText);
            AddTestLink(m_pDummyLink);
            startLink = m_pDummyLink;
        }
        // The first record of a store gets serial 1. The record receives the address of the token
        // table, not a copy.
        m_pMainSubData = new CCoSubData(m_nNextSerial++, startLink, &m_vTokens, systype::kMain);
        // Must precede `CreateEOF`, which registers its node through `RequireActual` and would
        // throw without an actual record.
        m_pActualSubData = m_pMainSubData;
        m_mLexicalStates[startLink->GetName()] = {startLink, systype::kMain};
        // The order of these six calls is fixed: each appends to the table under a hard-coded
        // number, so EOF (1) must land at index 0 and BREAK (6) at index 5.
        CreateEOF();
        CreateEPS();
        CreateANY();
        CreateEXIT_OK();
        CreateEXIT_ERROR();
        CreateBREAK();
        m_nNextLinkNo = 1;
        m_nNextNodeNo = 6;
        m_bTokensAdded = false;
    });
}

namespace {

// Appends a special token that has neither expression nor node.
void AppendPlainSpecial(std::vector<CToken*>& tokens, CBSet& all, int32_t n, const char* name)
{
    // The caller must pass `n` equal to the table's size plus one. EPS, for instance, comes with 2
    // while only EOF is in the table, and so lands at index 1.
    auto token = std::make_unique<CToken>(n, name);
    token->SetSym(n);
    tokens.push_back(token.release());
    // Only the all-token set learns the number; the literal, regular-expression and dynamic sets
    // are not touched.
    all.Add(n);
}

}  // namespace

void CCoData::CreateEOF()
{
    Traced("CCoData::CreateEOF", trace::kMethod, [&] {
        constexpr int32_t kEof = 1;
        // EOF is the one special token that also gets a terminal node here.
        auto node = std::make_unique<CProduction_T>("EOF", true, ENodeKind::T);
        node->SetSym(kEof);
        SetTermName(node.get());
        m_vTermVals.push_back(node.release());
        // `node` is empty after the release, so the node is reached through the list that now owns
        // it; the record gets the same pointer.
        RequireActual()->Register(m_vTermVals.back());
        auto token = std::make_unique<CToken>(kEof, "EOF");
        token->SetSym(kEof);
        // The expression is a backslash and a z, which in Perl-style syntax matches only at the
        // very end of the text. Even so, the number is not entered in `m_AllRegexSet` here.
        token->SetRegexText("\\z", false);
        m_vTokens.push_back(token.release());
        m_AllTokensSet.Add(kEof);
    });
}

void CCoData::CreateEPS()
{
    Traced("CCoData::CreateEPS", trace::kMethod,
           [&] { AppendPlainSpecial(m_vTokens, m_AllTokensSet, 2, "EPS"); });
}

void CCoData::CreateANY()
{
    Traced("CCoData::CreateANY", trace::kMethod,
           [&] { AppendPlainSpecial(m_vTokens, m_AllTokensSet, 3, "ANY"); });
}

void CCoData::CreateEXIT_OK()
{
    Traced("CCoData::CreateEXIT_OK", trace::kMethod,
           [&] { AppendPlainSpecial(m_vTokens, m_AllTokensSet, 4, "EXIT_OK"); });
}

void CCoData::CreateEXIT_ERROR()
{
    // The token's name is shorter than the method's: a search by name has to ask for "EXIT_ERR".
    Traced("CCoData::CreateEXIT_ERROR", trace::kMethod,
           [&] { AppendPlainSpecial(m_vTokens, m_AllTokensSet, 5, "EXIT_ERR"); });
}

void CCoData::CreateBREAK()
{
    Traced("CCoData::CreateBREAK", trace::kMethod,
           [&] { AppendPlainSpecial(m_vTokens, m_AllTokensSet, 6, "BREAK"); });
}

void CCoData::DropPlugin()
{
    if (m_pParseStatePlugin == nullptr) return;
    // The comparison leaves alone a plug-in that somebody else has since set on the parse state.
    if (m_pParseState != nullptr && m_pParseState->Plugin() == m_pParseStatePlugin)
        m_pParseState->SetPlugin(nullptr);
    delete m_pParseStatePlugin;
    m_pParseStatePlugin = nullptr;
}

CMVParseStatePlugin* CCoData::SetParseStatePlugin(std::unique_ptr<CMVParseStatePlugin> plugin,
                                                  ParseState* parseState)
{
    return Traced("CCoData::SetParseStatePlugin", trace::kMethod, [&] {
        // The state that held the old plug-in forgets it before it goes, so
        // no state is left pointing at a deleted plug-in.
        DropPlugin();
        // Both members are replaced only after `DropPlugin`, which needs the old pair to detach
        // the old plug-in. An empty `plugin` is accepted: the state then gets null, and so does
        // the caller.
        m_pParseStatePlugin = plugin.release();
        m_pParseState = parseState;
        if (m_pParseState != nullptr) m_pParseState->SetPlugin(m_pParseStatePlugin);
        return m_pParseStatePlugin;
    });
}

void CCoData::ParsePlugin()
{
    Traced("CCoData::ParsePlugin", trace::kMethod, [&] {
        if (m_pParseStatePlugin != nullptr) m_pParseStatePlugin->Parse();
    });
}

std::string CCoData::GetMainStartRulename() const
{
    return Traced("CCoData::GetMainStartRulename", trace::kQuery, [&] {
        return m_pMainSubData ? m_pMainSubData->GetStartRulename() : std::string();
    });
}

// Looks the link up by name at each call instead of keeping a pointer; without a main record the
// name searched for is empty.
CProduction_LINK* CCoData::GetMainStartRule() const
{
    return Traced("CCoData::GetMainStartRule", trace::kQuery,
                  [&] { return FindRepositoryLink(GetMainStartRulename()); });
}

CProduction_LINK* CCoData::GetActualStartRule() const
{
    // Unlike the main start rule, this throws when no record is actual.
    return Traced("CCoData::GetActualStartRule", trace::kQuery,
                  [&] { return FindRepositoryLink(RequireActual()->GetStartRulename()); });
}

// A failed search does not keep the former selection: the actual record becomes null, and the next
// `RequireActual` throws. Callers should therefore check the answer.
bool CCoData::SetActualSubData(const std::string& name, signed char systemType)
{
    return Traced("CCoData::SetActualSubData", trace::kMethod, [&] {
        switch (systemType) {
        case systype::kMain:
            // The name is ignored for this type.
            m_pActualSubData = m_pMainSubData;
            break;
        case systype::kInclusion:
            m_pActualSubData = FindInclusionData(name);
            break;
        case systype::kUsedByItp:
            m_pActualSubData = FindUsedByItpData(name);
            break;
        case systype::kLookAhead:
            m_pActualSubData = FindLookAheadData(name);
            break;
        case systype::kAny:
            // The first match wins, in the order main, inclusion, used by script, look-ahead. A
            // name that has both an inclusion and a look-ahead record selects the inclusion.
            if (m_pMainSubData != nullptr && m_pMainSubData->GetStartRulename() == name) {
                m_pActualSubData = m_pMainSubData;
            } else if (CCoSubData* inclusion = FindInclusionData(name)) {
                m_pActualSubData = inclusion;
            } else if (CCoSubData* used = FindUsedByItpData(name)) {
                m_pActualSubData = used;
            } else {
                m_pActualSubData = FindLookAheadData(name);
            }
            break;
        default:
            // An unknown type, such as 7, leaves the selection as it was, so the answer then tells
            // only whether a record was already actual.
            break;
        }
        return m_pActualSubData != nullptr;
    });
}

CBSet& CCoData::GetAllLiteralSet()
{
    // The explicit reference return type matters: without it the lambda would return a copy, not
    // the member that callers may change.
    return Traced("CCoData::GetAllLiteralSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllLiteralSet; });
}

CBSet& CCoData::GetAllRegexSet()
{
    return Traced("CCoData::GetAllRegexSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllRegexSet; });
}

CBSet& CCoData::GetAllDynamicSet()
{
    return Traced("CCoData::GetAllDynamicSet", trace::kMethod,
                  [&]() -> CBSet& { return m_AllDynamicSet; });
}

CCoSubData* CCoData::RequireActual() const
{
    // Turns a missing selection into an internal error at this point, so callers can use the
    // result without a null test.
    if (m_pActualSubData == nullptr) throw CWhatErrorInternal("m_pActualSubData == NULL");
    return m_pActualSubData;
}

CCoRange<std::map<int32_t, CProduction_LINK*>::const_iterator> CCoData::LinksByNumber() const
{
    return Traced("CCoData::LinksByNumber", trace::kMethod,
                  [&] { return MakeCoRange(m_mLinksByNumber); });
}

CCoRange<std::vector<CProduction_T*>::const_iterator> CCoData::TermVals() const
{
    return Traced("CCoData::TermVals", trace::kMethod, [&] { return MakeCoRange(m_vTermVals); });
}

CCoRange<std::vector<CToken*>::const_iterator> CCoData::Tokens() const
{
    // The n-th element of the walk is token n. Appending a token may reallocate the vector and
    // invalidate a range already handed out.
    return Traced("CCoData::Tokens", trace::kMethod, [&] { return MakeCoRange(m_vTokens); });
}

CCoRange<std::vector<CMVScanner*>::const_iterator> CCoData::Scanners() const
{
    return Traced("CCoData::Scanners", trace::kMethod, [&] { return MakeCoRange(m_setScanners); });
}

CCoRange<std::map<CProduction_SKIP*, CMVSkipScanner*>::const_iterator> CCoData::SkipScanners() const
{
    // The map is ordered by node address, so the order of this walk can differ between runs;
    // nothing that must be reproducible should depend on it.
    return Traced("CCoData::SkipScanners", trace::kMethod,
                  [&] { return MakeCoRange(m_mSkipScanners); });
}
