/*
 * Assembles the scanner of one parse position from shared parts, token sets and flags, and
 * compares and lists what it was given. Setters for parts, dynamic tokens and the inclusion write
 * into the runtime's fields and keep typed or separate copies beside them for comparing and
 * listing. Replacing a part or setting the all-literals test marks an existing automaton as
 * unprepared. `GetScannerInfo` draws on the parts and on the dynamic scanner passed in to describe
 * the position.
 */
#include "compiler/mvscanner.h"

#include <utility>

#include "compiler/mvdynamicscanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "grammar/production_incl.h"
#include "project/restoken.h"

namespace {
constexpr int32_t kNoInclusion = -1;  // the runtime's inclusion number for none

// `CRestoken` texts of the listing.
constexpr int kFirstSetHeading = 48;  // "FIRST SET:"
constexpr int kAllLiterals = 74;      // "testing all literal tokens"
constexpr int kAllRegexes = 75;       // "testing all regular expressions"

// The EPS line of a listing: the name in a 15-wide column, then the number
// as a token information line writes it.
const std::string kEpsLine = "\nEPS" + std::string(12, ' ') + "(  2 )     ";

bool SameSet(const CBSet* a, const CBSet* b)
{
    // One shared empty set stands in for null on either side, so null equals null and also equals
    // a set without members.
    static const CBSet kEmpty;
    return *(a ? a : &kEmpty) == *(b ? b : &kEmpty);
}
}  // namespace

CMVScanner::CMVScanner(const std::string& name, const CBSet* tokens)
    : CNodeScanner(nullptr, nullptr, nullptr, false, true, false, kNoInclusion),
      m_sName(name),
      m_pTokens(tokens)
{
    Traced("CMVScanner::CMVScanner", trace::kStep, [&] {
        if (m_pTokens == nullptr) return;
        // The numbers are handed to the runtime now, while `m_pTokens` stays a pointer. Changing
        // the set later would alter `SameFirst` and the listing, but not what was handed over
        // here.
        for (int32_t token = m_pTokens->First(); token != -1; token = m_pTokens->Next(token))
            AddToken(token);
    });
}

CMVScanner::~CMVScanner()
{
    Traced("CMVScanner::~CMVScanner", trace::kStep, [] {});
}

void CMVScanner::SetName(std::string name)
{
    Traced("CMVScanner::SetName", trace::kAccessor, [&] { m_sName = std::move(name); });
}

void CMVScanner::IgnoreCase(bool ignoreCase)
{
    Traced("CMVScanner::IgnoreCase", trace::kAccessor, [&] {
        if (ignoreCase)
            m_syntaxFlags |= morva::kIcaseSyntaxFlag;
        else
            m_syntaxFlags &= ~morva::kIcaseSyntaxFlag;
    });
}

bool CMVScanner::GetIgnoreCase() const
{
    return Traced("CMVScanner::GetIgnoreCase", trace::kAccessor,
                  [&] { return (m_syntaxFlags & morva::kIcaseSyntaxFlag) != 0; });
}

void CMVScanner::SetSeparated(bool separated)
{
    // A regex part is not affected: its word-end anchor is built into its pattern from the flag
    // given at its own construction.
    Traced("CMVScanner::SetSeparated", trace::kAccessor, [&] { m_separated = separated; });
}

bool CMVScanner::GetSeparated() const
{
    return Traced("CMVScanner::GetSeparated", trace::kAccessor, [&] { return m_separated; });
}

void CMVScanner::SetTestAllLiterals(bool testAll)
{
    Traced("CMVScanner::SetTestAllLiterals", trace::kAccessor, [&] {
        m_testAllLiterals = testAll;
        // The automaton holds the admissible literals or all of them.
        if (m_automaton) m_automaton->prepared = false;
    });
}

bool CMVScanner::GetTestAllLiterals() const
{
    return Traced("CMVScanner::GetTestAllLiterals", trace::kAccessor,
                  [&] { return m_testAllLiterals; });
}

void CMVScanner::SetUseGlobalIgnore(bool value)
{
    Traced("CMVScanner::SetUseGlobalIgnore", trace::kAccessor, [&] { m_bUseGlobalIgnore = value; });
}

void CMVScanner::SetUseGlobalLiteralScanner(bool value)
{
    Traced("CMVScanner::SetUseGlobalLiteralScanner", trace::kAccessor,
           [&] { m_bUseGlobalLiteralScanner = value; });
}

void CMVScanner::SetUseGlobalRegexScanner(bool value)
{
    Traced("CMVScanner::SetUseGlobalRegexScanner", trace::kAccessor,
           [&] { m_bUseGlobalRegexScanner = value; });
}

void CMVScanner::SetNoAnyFailAlt(bool value)
{
    Traced("CMVScanner::SetNoAnyFailAlt", trace::kAccessor, [&] { m_bNoAnyFailAlt = value; });
}

void CMVScanner::IgnoreWhitespace(bool value)
{
    Traced("CMVScanner::IgnoreWhitespace", trace::kAccessor, [&] { m_bIgnoreWhitespace = value; });
}

void CMVScanner::SetIgnoreScanner(CMVIgnoreScanner* scanner)
{
    Traced("CMVScanner::SetIgnoreScanner", trace::kAccessor, [&] {
        m_pIgnore = scanner;
        m_ignore = scanner;
        if (m_automaton) m_automaton->prepared = false;
    });
}

void CMVScanner::SetLiteralScanner(CMVLiteralScanner* scanner)
{
    Traced("CMVScanner::SetLiteralScanner", trace::kAccessor, [&] {
        // Both pointers must move together: the listing goes through the typed one, since
        // `GetTokenInfo` is the engine's, while the scan and `IsGlobal` use the runtime's.
        m_pLiteral = scanner;
        m_literal = scanner;
        if (m_automaton) m_automaton->prepared = false;
    });
}

void CMVScanner::SetRegexScanner(CMVRegexScanner* scanner)
{
    Traced("CMVScanner::SetRegexScanner", trace::kAccessor, [&] {
        m_pRegex = scanner;
        m_regex = scanner;
        if (m_automaton) m_automaton->prepared = false;
    });
}

bool CMVScanner::SameFirst(const CBSet* set) const
{
    return Traced("CMVScanner::SameFirst", trace::kQuery, [&] { return SameSet(m_pTokens, set); });
}

bool CMVScanner::SameDynSymnos(const CBSet* set) const
{
    return Traced("CMVScanner::SameDynSymnos", trace::kQuery,
                  [&] { return SameSet(&m_DynSymnos, set); });
}

void CMVScanner::AddDynSymnos(const CBSet* set)
{
    Traced("CMVScanner::AddDynSymnos", trace::kMethod, [&] {
        // Null clears only the own copy; numbers given to the runtime earlier stay there.
        if (set == nullptr) {
            m_DynSymnos.Clear();
            return;
        }
        for (int32_t token = set->First(); token != -1; token = set->Next(token))
            m_dynamicTokens.insert(token);
        // Adding 10 and 11, then 12, leaves the runtime with all three but this copy with 12
        // alone, which is what `SameDynSymnos` compares.
        m_DynSymnos = *set;
    });
}

void CMVScanner::SetInclusionName(const std::string& name)
{
    Traced("CMVScanner::SetInclusionName", trace::kAccessor, [&] { m_sInclusionName = name; });
}

void CMVScanner::SetInclusion(CProduction_INCL* node)
{
    Traced("CMVScanner::SetInclusion", trace::kMethod, [&] {
        // A repeated call does not read the node again, so its next scanner and inclusion number
        // must be settled before it is first set here.
        if (node == m_pInclusionNode) return;
        m_pInclusionNode = node;
        m_pInclusionScanner = node ? node->GetNextScanner() : nullptr;
        m_inclusion = m_pInclusionScanner;
        m_inclusionNumber = node ? node->GetInclusionNumber() : kNoInclusion;
    });
}

bool CMVScanner::IsGlobal() const
{
    // One part of its own is enough to make this false: a literal part that is set but not marked
    // global fails the test even when the token set is empty.
    return Traced("CMVScanner::IsGlobal", trace::kMethod, [&] {
        // The runtime's parts: a subclass may set them without the typed ones.
        return SameSet(m_pTokens, nullptr) && m_inclusion == nullptr &&
               (m_ignore == nullptr || m_bUseGlobalIgnore) &&
               (m_literal == nullptr || m_bUseGlobalLiteralScanner) &&
               (m_regex == nullptr || m_bUseGlobalRegexScanner);
    });
}

void CMVScanner::GetOptionInfo(std::string& out) const
{
    Traced("CMVScanner::GetOptionInfo", trace::kMethod, [&] {
        // A newly constructed scanner yields "\nOptions: sep !icase, global !lit !rgx\n". An
        // ignore part that is not global gets no word, unlike the other two kinds.
        out += "\nOptions: ";
        out += m_separated ? "sep " : "!sep ";
        out += GetIgnoreCase() ? "icase" : "!icase";
        out += ", global ";
        if (m_bUseGlobalIgnore) out += "ig ";
        if (m_bUseGlobalLiteralScanner)
            out += m_testAllLiterals ? "lit (all) " : "lit (!all) ";
        else
            out += "!lit ";
        out += m_bUseGlobalRegexScanner ? "rgx" : "!rgx";
        out += "\n";
    });
}

bool CMVScanner::GetScannerInfo(std::string& out, const morva::CMV_DynamicScanner<char>* plugin,
                                bool header) const
{
    return Traced("CMVScanner::GetScannerInfo", trace::kMethod, [&] {
        // Only the engine's dynamic scanner knows the dynamic tokens' names.
        const auto* dynamic = dynamic_cast<const CMVDynamicScanner*>(plugin);
        std::string text;
        int count = 0;
        if (header) text += GetResString<CRestoken>(kFirstSetHeading) + "\n";
        GetOptionInfo(text);
        // EPS is no token a part reads; the line tells the user the
        // position may also be left without one.
        if (m_pTokens != nullptr && m_pTokens->Contains(morva::kTokenEps)) text += kEpsLine;
        // `dynamic` is null for a null `plugin` as well as for another scanner type; the dynamic
        // tokens are then neither listed nor counted.
        if (!m_DynSymnos.IsEmpty() && dynamic != nullptr) {
            for (int32_t n = m_DynSymnos.First(); n != -1; n = m_DynSymnos.Next(n)) {
                text += dynamic->GetScannerInfo(n);
                ++count;
            }
        }
        if (m_pLiteral != nullptr) {
            // Both flags are needed for the short line. A global part without the all-literals
            // test is still limited to the admissible tokens, so those are listed one by one.
            if (m_bUseGlobalLiteralScanner && m_testAllLiterals) {
                text += GetResString<CRestoken>(kAllLiterals) + "\n";
                ++count;
            } else {
                text += m_pLiteral->GetTokenInfo(count, m_pTokens);
            }
        }
        if (m_pRegex != nullptr) {
            // No second flag is asked here: a global regex part is summed up in one line, which
            // counts as one entry.
            if (m_bUseGlobalRegexScanner) {
                text += GetResString<CRestoken>(kAllRegexes) + "\n";
                ++count;
            } else {
                text += m_pRegex->GetTokenInfo(count, m_pTokens);
            }
        }
        text += "\n\n";
        // The EPS line does not raise `count`, so a position with nothing but that line to show
        // yields false.
        if (count == 0) return false;
        out += text;
        return true;
    });
}
