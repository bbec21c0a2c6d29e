/*
 * Loads, saves and resets a production head and answers for its options, parse state and attached
 * nodes. The option word is the source for the local-options flag in the tree record, so the
 * overrides that change the word also update the record. The local texts count only while that
 * option bit is set: loading clears them and saving writes empty ones without it. `Reset` drops
 * what a compilation attached, after which the setters here can fill it in again.
 */
#include "grammar/production_link.h"

#include "foundation/trace.h"
#include "grammar/exprprodimpl.h"
#include "grammar/graphnesting.h"
#include "grammar/nodescanner.h"
#include "grammar/production_accept.h"
#include "grammar/production_incl.h"
#include "interpreter/memberfunctionimpl.h"
#include "persistence/classfactory.h"
#include "persistence/optionsprod.h"
#include "persistence/serreader.h"
#include "persistence/serwriter.h"

// Stored form, after the `CFunctionScript` fields (name, comment, rule text,
// consequence, parameter declaration, return type, and the option word when
// the stored version is above 1):
//   version above 1:  the ignore characters (text)
//   version 1 or 0:   one object reference, read and dropped
//   version above 2:  the local inclusion production's name (text)
// Versions are compared as unsigned numbers, like the option word's.

namespace {
const dynamic::CFactory<CProduction_LINK> g_productionLinkFactory;

constexpr uint16_t kLastVersionWithoutIgnoreChars = 1;
constexpr uint16_t kLastVersionWithoutInclusion = 2;
// Parse states 1 to this one count as parsed.
constexpr uint8_t kLastParsedState = 3;
constexpr uint32_t kUseLocalOptions = static_cast<uint32_t>(EProdOption::UseLocalOptions);
// `IsAlwaysOwnBit` compares these two with `==`, so it recognises one bit at a time and not a mask
// that joins them.
constexpr uint32_t kCommentToCode = static_cast<uint32_t>(EProdOption::CommentToCode);
constexpr uint32_t kCreateInterface = static_cast<uint32_t>(EProdOption::CreateInterface);
// The bits a head decides even without local options.
bool IsAlwaysOwnBit(uint32_t bit) { return bit == kCommentToCode || bit == kCreateInterface; }
}  // namespace

// The base constructor has set up the option word by now, so the tree record can take its flag
// from it.
CProduction_LINK::CProduction_LINK() : CProduction(ENodeKind::Link)
{
    Traced("CProduction_LINK::CProduction_LINK()", trace::kStep, [&] { SyncLocalOptions(); });
}

CProduction_LINK::CProduction_LINK(const std::string& name, const std::string& text)
    : CProduction(name, text, ENodeKind::Link)
{
    Traced("CProduction_LINK::CProduction_LINK(const std::string&, const std::string&)",
           trace::kStep, [&] { SyncLocalOptions(); });
}

// Both pointers stay null until first needed, and deleting null does nothing. The two classes are
// only forward-declared in the header, so their full definitions must be included here for their
// destructors to run.
CProduction_LINK::~CProduction_LINK()
{
    Traced("CProduction_LINK::~CProduction_LINK", trace::kStep, [&] {
        delete m_pExprProd;
        delete m_pFunctionImpl;
    });
}

void CProduction_LINK::SerRead(CSerReader& reader)
{
    Traced("CProduction_LINK::SerRead", trace::kMethod, [&] {
        // A rule's head is stored as a function script.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        CFunctionScript::SerRead(reader);
        // The cast decides how a negative version reads: -1 becomes 65535 and takes the path of
        // the newest layout.
        const auto version = static_cast<uint16_t>(GetStoredVersion());
        if (version > kLastVersionWithoutIgnoreChars) {
            reader >> m_sIgnoreChars;
        } else {
            // The reference has no use here, but it must be consumed, or the reader would stand in
            // the wrong place for whatever is read next.
            reader.readObject();  // borrowed from the reader, which frees it
        }
        // A version 2 record ends after the ignore characters, so asking it for a name would read
        // into the data behind it.
        if (version > kLastVersionWithoutInclusion) reader >> m_sLocalInclusionProd;
        // A stored record can carry texts although its option bit is off. They are dropped only
        // after both reads, since the reader has to pass over them anyway.
        if (!HasLocalOptions()) {
            m_sLocalInclusionProd.clear();
            m_sIgnoreChars.clear();
        }
        // Comes after the base class has read the option word, from which the flag is taken.
        SyncLocalOptions();
    });
}

void CProduction_LINK::SerWrite(CSerWriter& writer) const
{
    Traced("CProduction_LINK::SerWrite", trace::kMethod, [&] {
        CFunctionScript::SerWrite(writer);
        // Both texts are written even when empty, because a version 3 record is read back with two
        // texts in this order. Leaving one out would shift everything behind it.
        const bool local = HasLocalOptions();
        writer << (local ? m_sIgnoreChars : std::string());
        writer << (local ? m_sLocalInclusionProd : std::string());
    });
}

void CProduction_LINK::SetOptions(uint32_t word)
{
    Traced("CProduction_LINK::SetOptions", trace::kQuery, [&] {
        CFunctionScript::SetOptions(word);
        SyncLocalOptions();
    });
}

void CProduction_LINK::SetOption(uint32_t bit, bool value)
{
    Traced("CProduction_LINK::SetOption", trace::kQuery, [&] {
        CFunctionScript::SetOption(bit, value);
        // The record mirrors this one bit, so a change of another option needs no update there.
        if (bit == kUseLocalOptions) m_EBNFNode.SetLocalOptions(value);
    });
}

void CProduction_LINK::ResetOptions()
{
    Traced("CProduction_LINK::ResetOptions", trace::kQuery, [&] {
        CFunctionScript::ResetOptions();
        // Sets the flag without looking at the word, and so relies on the base class reset having
        // cleared UseLocalOptions.
        m_EBNFNode.SetLocalOptions(false);
    });
}

void CProduction_LINK::SetGenName(const std::string&)
{
    Traced("CProduction_LINK::SetGenName", trace::kAccessor, [] {});
}

void CProduction_LINK::SetSkipScanner(CNodeSkipScanner* scanner)
{
    Traced("CProduction_LINK::SetSkipScanner", trace::kAccessor, [&] { m_pSkipScanner = scanner; });
}

CNodeSkipScanner* CProduction_LINK::GetSkipScanner() const
{
    return Traced("CProduction_LINK::GetSkipScanner", trace::kAccessor,
                  [&] { return m_pSkipScanner; });
}

void CProduction_LINK::ResetToDefault()
{
    Traced("CProduction_LINK::ResetToDefault", trace::kStep, [&] {
        SetWords(0, 0, 0);
        ResetNestedAndRest();
    });
}

bool CProduction_LINK::GetIsReachable() const
{
    return Traced("CProduction_LINK::GetIsReachable", trace::kMethod,
                  [&] { return m_bIsReachable; });
}

void CProduction_LINK::SetIsReachable(bool reachable)
{
    Traced("CProduction_LINK::SetIsReachable", trace::kMethod, [&] { m_bIsReachable = reachable; });
}

void CProduction_LINK::Reset(bool resetSymbol)
{
    Traced("CProduction_LINK::Reset", trace::kMethod, [&] {
        ResetNodeFields(resetSymbol);
        m_bIsReachable = false;
        m_bIsStartRule = false;
        // Also lifts the ignored state, so a production left out of code work in one compilation
        // is tried again in the next.
        m_nParseState = kNotParsed;
        ResetIsReady(ready::kAll);
        m_AuxNtSet.Reset();
        m_UnitedFollowSet.Reset();
        m_Instances.Reset();
        // The declarations are split again from the stored texts.
        if (m_pFunctionImpl != nullptr) m_pFunctionImpl->Reset();
        m_bCheckTypesDone = false;
        // The borrowed nodes belong to the compilation that is being dropped. Until
        // `SetInclusionIncl` is called again, `GetInclusionProd` answers null.
        m_pInclusionIncl = nullptr;
        // `SetNotLaProd` keeps the first node it gets, so without this line the old node would
        // stay and `CanBeUsedInLA` would go on answering false.
        m_pNotLAProd = nullptr;
        m_pSkipScanner = nullptr;
        m_nNextSkipSym = -1;
        ResetToDefault();
    });
}

bool CProduction_LINK::HasParameterExpr(bool) const
{
    return Traced("CProduction_LINK::HasParameterExpr", trace::kQuery, [] { return false; });
}

std::string CProduction_LINK::GetParameterExpr(bool) const
{
    return Traced("CProduction_LINK::GetParameterExpr", trace::kQuery,
                  [] { return std::string(); });
}

bool CProduction_LINK::HasLocalInclusion() const
{
    // The name alone is not enough: `SetOption` can switch local options off while the name stays
    // in memory.
    return Traced("CProduction_LINK::HasLocalInclusion", trace::kAccessor,
                  [&] { return HasLocalOptions() && !m_sLocalInclusionProd.empty(); });
}

bool CProduction_LINK::HasLocalOptions() const
{
    return Traced("CProduction_LINK::HasLocalOptions", trace::kStep,
                  [&] { return TestOption(kUseLocalOptions); });
}

CProduction_LINK* CProduction_LINK::GetInclusionProd() const
{
    return Traced("CProduction_LINK::GetInclusionProd", trace::kMethod, [&]() -> CProduction_LINK* {
        return m_pInclusionIncl ? m_pInclusionIncl->GetLink() : nullptr;
    });
}

bool CProduction_LINK::GetInterpretable() const
{
    return Traced("CProduction_LINK::GetInterpretable", trace::kAccessor, [] { return true; });
}

bool CProduction_LINK::GetParseIgnore() const
{
    return Traced("CProduction_LINK::GetParseIgnore", trace::kQuery,
                  [&] { return m_nParseState == kParseIgnored; });
}

void CProduction_LINK::SetInclusionScanner()
{
    Traced("CProduction_LINK::SetInclusionScanner", trace::kMethod, [&] {
        // The inclusion node is passed on as it stands, null included, so `SetInclusionIncl` has
        // to come before this walk.
        if (m_pNextScanner) m_pNextScanner->SetInclusion(m_pInclusionIncl);
        if (m_pFirstChild) {
            // Lives in the inner block so that it covers just the descent into the rule.
            CGraphNestingGuard nesting;
            m_pFirstChild->SetInclusionScanner();
        }
    });
}

bool CProduction_LINK::CanBeUsedInLA() const
{
    // True until some node has been recorded through `SetNotLaProd`, so the answer counts only
    // once the rule has been examined.
    return Traced("CProduction_LINK::CanBeUsedInLA", trace::kQuery,
                  [&] { return m_pNotLAProd == nullptr; });
}

KIV_DEFINE_PRODUCTION_ACCEPT(CProduction_LINK)

bool CProduction_LINK::TestTotalOption(uint32_t bit, bool fallback) const
{
    return Traced("CProduction_LINK::TestTotalOption", trace::kQuery, [&] {
        bool found = false;
        // `found` must be looked at before `own`, because an undecided bit also comes back as
        // false. With `fallback` true and no local options, a clear CreateInterface bit gives
        // false, while a bit the head does not decide gives true.
        const bool own = TestOverwrittenGlobalOption(bit, found);
        return found ? own : fallback;
    });
}

bool CProduction_LINK::TestOverwrittenGlobalOption(uint32_t bit, bool& found) const
{
    return Traced("CProduction_LINK::TestOverwrittenGlobalOption", trace::kQuery, [&] {
        if (IsAlwaysOwnBit(bit) || HasLocalOptions()) {
            found = true;
            return TestOption(bit);
        }
        found = false;
        return false;
    });
}

void CProduction_LINK::CheckLocalOptions(uint32_t projectWord, const std::string& projectInclusion)
{
    Traced("CProduction_LINK::CheckLocalOptions", trace::kMethod, [&] {
        // The inclusion names are compared as plain text, so two empty names count as the same.
        if (!HasLocalOptions() || m_sLocalInclusionProd != projectInclusion) return;
        // UseLocalOptions is left out because it is set in this head whenever this point is
        // reached, whatever the project word holds. The other two are left out because the head
        // decides them with or without local options. With bits 0, 5 and 17 the mask is
        // 0xFFFDFFDE.
        const uint32_t compared =
            ~(OptionMask(EProdOption::UseLocalOptions) | OptionMask(EProdOption::CommentToCode) |
              OptionMask(EProdOption::CreateInterface));
        // A head word of 0x21 against a project word of 0 leaves 0 on both sides, so local options
        // go off. `SetOption` then clears the flag in the tree record as well, while bit 5 stays
        // set in the head's word.
        if ((GetOptions() & compared) == (projectWord & compared))
            SetOption(kUseLocalOptions, false);
    });
}

// Returns the kept text whatever the option bit says. After `CheckLocalOptions` has switched local
// options off, the name is still here, so ask `HasLocalInclusion` whether it applies.
std::string CProduction_LINK::GetLocalInclusionProdName() const
{
    return Traced("CProduction_LINK::GetLocalInclusionProdName", trace::kAccessor,
                  [&] { return m_sLocalInclusionProd; });
}

std::string CProduction_LINK::GetIgnoreChars() const
{
    return Traced("CProduction_LINK::GetIgnoreChars", trace::kAccessor,
                  [&] { return m_sIgnoreChars; });
}

void CProduction_LINK::SetInclusionIncl(CProduction_INCL* node)
{
    Traced("CProduction_LINK::SetInclusionIncl", trace::kAccessor,
           [&] { m_pInclusionIncl = node; });
}

void CProduction_LINK::SetIsStartRule(bool value)
{
    Traced("CProduction_LINK::SetIsStartRule", trace::kAccessor, [&] { m_bIsStartRule = value; });
}

void CProduction_LINK::SetParseState(uint8_t state)
{
    Traced("CProduction_LINK::SetParseState", trace::kAccessor, [&] { m_nParseState = state; });
}

bool CProduction_LINK::GetIsParsed() const
{
    // The ignored state, 4, lies above the range, so an ignored production counts as not parsed,
    // just like state 0.
    return Traced("CProduction_LINK::GetIsParsed", trace::kAccessor,
                  [&] { return m_nParseState >= kParsed && m_nParseState <= kLastParsedState; });
}

void CProduction_LINK::SetNotLaProd(CProduction* node)
{
    Traced("CProduction_LINK::SetNotLaProd", trace::kAccessor, [&] {
        // A null argument leaves an unset field unset, so it neither forbids look-ahead use nor
        // blocks a later node from being recorded.
        if (m_pNotLAProd == nullptr) m_pNotLAProd = node;
    });
}

void CProduction_LINK::SyncLocalOptions()
{
    // Also run while constructing: name this class's own answer, which no subclass overrides.
    m_EBNFNode.SetLocalOptions(CProduction_LINK::HasLocalOptions());
}
