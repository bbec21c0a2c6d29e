// The combined scanner: what it adds of its own (`IsGlobal`), its inclusion,
// its dynamic numbers, its flags as the runtime sees them, and its listings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/mvdynamicscanner.h"
#include "compiler/mvignorescanner.h"
#include "compiler/mvliteralscanner.h"
#include "compiler/mvregexscanner.h"
#include "compiler/mvscanner.h"
#include "compiler/tests/token_factory.h"
#include "foundation/resstringfactory.h"
#include "project/restoken.h"
#include "runtime/localscanner.h"
#include "tests/support/bset_dump.h"
#include "tests/support/graph_builder.h"

namespace {

// Copies any iterable set of numbers into a CBSet, so that the runtime's own containers can be
// compared in the same "{7 9}" form as the compiler's sets.
template <class Numbers>
std::string DumpSet(const Numbers& set)
{
    CBSet bset;
    for (int32_t n : set) bset.Add(n);
    return DumpBSet(bset);
}

}  // namespace

// A scanner is global when its token set is missing or empty and every part attached to it is
// flagged as the global one. A flag matters only for a part that is present: with no parts, all
// flags may be false. A single token of its own makes the scanner non-global, whatever the flags
// say.
TEST(CombinedScannerTest, GlobalWhenItAddsNothingOfItsOwn)
{
    CMVIgnoreScanner ignore;
    CTokenList none;
    CMVLiteralScanner literal(&none, false);
    CMVRegexScanner regex(&none, false, true);
    const CBSet empty;
    const CBSet one = MakeBSet({7});
    struct Case {
        const char* what;
        const CBSet* tokens;
        // These three say which parts get attached; the next three are the matching "use the
        // global one" flags.
        bool ignore, literal, regex;
        bool globalIgnore, globalLiteral, globalRegex;
        bool global;
    };
    const std::vector<Case> cases = {
        {"empty token set, no parts", &empty, false, false, false, false, false, false, true},
        {"no token set at all", nullptr, false, false, false, false, false, false, true},
        {"a literal part of its own", &empty, false, true, false, false, false, false, false},
        {"the global literal part", &empty, false, true, false, false, true, false, true},
        {"every part the global one", &empty, true, true, true, true, true, true, true},
        {"an ignore part of its own", &empty, true, false, false, false, true, true, false},
        {"a regex part of its own", &empty, false, false, true, true, true, false, false},
        {"one token, every flag", &one, true, true, true, true, true, true, false},
        {"one token, nothing else", &one, false, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // A new scanner for each row, so that no part or flag carries over from the row before.
        CMVScanner scanner("s", c.tokens);
        if (c.ignore) scanner.SetIgnoreScanner(&ignore);
        if (c.literal) scanner.SetLiteralScanner(&literal);
        if (c.regex) scanner.SetRegexScanner(&regex);
        scanner.SetUseGlobalIgnore(c.globalIgnore);
        scanner.SetUseGlobalLiteralScanner(c.globalLiteral);
        scanner.SetUseGlobalRegexScanner(c.globalRegex);
        EXPECT_EQ(scanner.IsGlobal(), c.global) << c.what;
    }
}

TEST(CombinedScannerTest, PartsAndFlagsAreWhatTheRuntimeScansWith)
{
    CMVIgnoreScanner ignore;
    CTokenList none;
    CMVLiteralScanner literal(&none, false);
    CMVRegexScanner regex(&none, false, true);
    const CBSet tokens = MakeBSet({7, 9});
    CMVScanner scanner("s", &tokens);
    EXPECT_EQ(DumpSet(scanner.GetTokens()), "{7 9}");
    EXPECT_TRUE(scanner.GetSeparated()) << "whole words at construction";
    EXPECT_FALSE(scanner.GetIgnoreCase());
    EXPECT_FALSE(scanner.GetTestAllLiterals());
    scanner.SetIgnoreScanner(&ignore);
    scanner.SetLiteralScanner(&literal);
    scanner.SetRegexScanner(&regex);
    // The Part getters show what the runtime side holds. Each setter has to update it along with
    // the compiler's own pointer, or the scanner would run with other parts than those it was
    // given.
    EXPECT_EQ(scanner.GetIgnorePart(), &ignore);
    EXPECT_EQ(scanner.GetLiteralPart(), &literal);
    EXPECT_EQ(scanner.GetRegexPart(), &regex);
    scanner.IgnoreCase(true);
    // Ignoring case adds one flag to the defaults; switching it off again must give back exactly
    // the defaults.
    EXPECT_EQ(scanner.GetSyntaxFlags(), morva::kDefaultSyntaxFlags | morva::kIcaseSyntaxFlag);
    scanner.IgnoreCase(false);
    EXPECT_EQ(scanner.GetSyntaxFlags(), morva::kDefaultSyntaxFlags);
    scanner.SetSeparated(false);
    scanner.SetTestAllLiterals(true);
    EXPECT_FALSE(scanner.GetSeparated());
    EXPECT_TRUE(scanner.GetTestAllLiterals());
    // Detaching has to clear both views, which is why the two getters are checked after it.
    scanner.SetRegexScanner(nullptr);
    EXPECT_EQ(scanner.GetRegexPart(), nullptr);
    EXPECT_EQ(scanner.GetRegexScanner(), nullptr);
}

// SetInclusion reads the node's next scanner at the moment of attaching and keeps that pointer.
// Attaching the same node again is a no-op, so a later change at the node goes unseen until a
// different node, or null, is attached.
TEST(CombinedScannerTest, InclusionIsAttachedOnceAndALaterNodeWins)
{
    CGraphBuilder b;
    CProduction_LINK* comment = b.Head("Comment");
    CProduction_LINK* remark = b.Head("Remark");
    auto* first = b.Make<CProduction_INCL>(0, comment, "Comment");
    auto* second = b.Make<CProduction_INCL>(0, remark, "Remark");
    CMVScanner firstScanner("first", nullptr), secondScanner("second", nullptr);
    // The nodes need their scanners before SetInclusion runs, because it takes the scanner from
    // the node.
    first->SetNextScanner(&firstScanner);
    second->SetNextScanner(&secondScanner);

    CMVScanner scanner("s", nullptr);
    scanner.SetInclusion(first);
    EXPECT_EQ(scanner.GetInclusionScanner(), &firstScanner);
    EXPECT_EQ(scanner.GetInclusionNumber(), first->GetInclusionNumber());
    // The node's scanner changes; attaching the same node again keeps the first one.
    first->SetNextScanner(&secondScanner);
    scanner.SetInclusion(first);
    EXPECT_EQ(scanner.GetInclusionScanner(), &firstScanner);
    scanner.SetInclusion(second);
    EXPECT_EQ(scanner.GetInclusion(), second);
    EXPECT_EQ(scanner.GetInclusionScanner(), &secondScanner);
    EXPECT_EQ(scanner.GetInclusionNumber(), second->GetInclusionNumber());
    EXPECT_FALSE(scanner.IsGlobal()) << "an inclusion scanner of its own";
    EXPECT_EQ(scanner.GetInclusionName(), "") << "the inclusion name is set on its own";
    scanner.SetInclusion(nullptr);
    EXPECT_EQ(scanner.GetInclusion(), nullptr);
    EXPECT_EQ(scanner.GetInclusionScanner(), nullptr);
    // Without an inclusion the number is -1.
    EXPECT_EQ(scanner.GetInclusionNumber(), -1);
    EXPECT_TRUE(scanner.IsGlobal()) << "detached, nothing of its own again";
}

// The two sides treat a second call differently. The runtime set grows to the union, {11 12} with
// {12 14} giving {11 12 14}, while the compiler's copy is replaced by {12 14}. SameDynSymnos
// compares with that copy, so the first set no longer matches.
TEST(CombinedScannerTest, DynamicNumbersAddUpInTheRuntimeTheOwnCopyIsTheLast)
{
    CMVScanner scanner("s", nullptr);
    const CBSet first = MakeBSet({11, 12});
    const CBSet second = MakeBSet({12, 14});
    scanner.AddDynSymnos(&first);
    scanner.AddDynSymnos(&second);
    EXPECT_EQ(DumpSet(scanner.GetDynamicTokens()), "{11 12 14}");
    EXPECT_EQ(DumpBSet(scanner.GetDynSymnos()), "{12 14}");
    EXPECT_TRUE(scanner.SameDynSymnos(&second));
    EXPECT_FALSE(scanner.SameDynSymnos(&first));
}

TEST(CombinedScannerTest, OptionLine)
{
    CTokenList none;
    CMVLiteralScanner literal(&none, false);
    struct Case {
        bool separated, icase, ig, lit, all, rgx;
        const char* line;
    };
    // A "!" marks an option that is off. The "(all)" remark belongs to the global literal part:
    // the last row sets it, but with that part off the line shows "!lit" and no remark. The line
    // is appended, so the text already there has to survive.
    const std::vector<Case> cases = {
        {true, false, true, true, true, false, "\nOptions: sep !icase, global ig lit (all) !rgx\n"},
        {false, true, false, true, false, true, "\nOptions: !sep icase, global lit (!all) rgx\n"},
        {true, true, false, false, true, false, "\nOptions: sep icase, global !lit !rgx\n"},
    };
    for (const auto& c : cases) {
        CMVScanner scanner("s", nullptr);
        scanner.SetSeparated(c.separated);
        scanner.IgnoreCase(c.icase);
        scanner.SetUseGlobalIgnore(c.ig);
        scanner.SetUseGlobalLiteralScanner(c.lit);
        scanner.SetTestAllLiterals(c.all);
        scanner.SetUseGlobalRegexScanner(c.rgx);
        std::string out = "before";
        scanner.GetOptionInfo(out);
        EXPECT_EQ(out, std::string("before") + c.line);
    }
}

// Supplies tokens 7 to 11 and one scanner of each kind for the listing tests. The literals are
// listed out of order, zeta before alpha, so a listing that merely followed the list would be
// noticed.
class ScannerListingTest : public ::testing::Test {
protected:
    CTokenFactory m_f;
    CToken* m_zeta = m_f.Literal(9, "zeta", "z");
    CToken* m_alpha = m_f.Literal(7, "alpha", "a");
    CToken* m_mid = m_f.Literal(8, "mid", "m");
    CToken* m_num = m_f.Regex(10, "num", "[0-9]+");
    CToken* m_dyn = m_f.Bare(11, "NAME");
    CTokenList m_literals{m_zeta, m_alpha, m_mid};
    CTokenList m_patterns{m_num};
    CTokenList m_dynamics{m_dyn};
    // The scanners are given the addresses of the lists above, and members are constructed in
    // declaration order, so the lists have to stay declared first.
    CMVLiteralScanner m_literal{&m_literals, false};
    CMVRegexScanner m_regex{&m_patterns, false, true};
    CMVDynamicScanner m_dynamic{&m_dynamics, false};

    // Yields the option line alone, so the expected listings below do not repeat its format.
    static std::string Options(const CMVScanner& scanner)
    {
        std::string out;
        scanner.GetOptionInfo(out);
        return out;
    }
};

// The set holds 2, which gets the EPS line, and 7, for which no literal part is attached. An EPS
// line alone does not count as a listing, so the text stays untouched, without even the requested
// heading.
TEST_F(ScannerListingTest, NothingListedIsFalseAndEmptyEvenWithTheEpsLine)
{
    const CBSet tokens = MakeBSet({2, 7});
    CMVScanner scanner("s", &tokens);
    std::string out = "kept";
    EXPECT_FALSE(scanner.GetScannerInfo(out, &m_dynamic, true));
    EXPECT_EQ(out, "kept");
}

// Numbers 7 and 9 are listed through the literal part. Token 8 belongs to that part but not to the
// set, and 10 is in the set but has no regex part to describe it, so both are left out.
TEST_F(ScannerListingTest, GlobalLiteralPartListsTheTokensOfTheSetOnly)
{
    const CBSet tokens = MakeBSet({2, 7, 9, 10});
    CMVScanner scanner("s", &tokens);
    scanner.SetLiteralScanner(&m_literal);
    scanner.SetUseGlobalLiteralScanner(true);
    std::string out;
    ASSERT_TRUE(scanner.GetScannerInfo(out, nullptr, false));
    const std::string eps = "\nEPS" + std::string(12, ' ') + "(  2 )     ";
    EXPECT_EQ(out, Options(scanner) + eps + "\n" + m_alpha->GetTokenInfo() + "\n" +
                       m_zeta->GetTokenInfo() + "\n\n");
}

TEST_F(ScannerListingTest, HeaderDynamicTokensAndWholeGlobalParts)
{
    const CBSet tokens = MakeBSet({7, 10, 11});
    const CBSet dynamic = MakeBSet({11});
    CMVScanner scanner("s", &tokens);
    scanner.SetLiteralScanner(&m_literal);
    scanner.SetRegexScanner(&m_regex);
    scanner.SetUseGlobalLiteralScanner(true);
    scanner.SetTestAllLiterals(true);
    scanner.SetUseGlobalRegexScanner(true);
    scanner.AddDynSymnos(&dynamic);
    std::string out = ">";
    ASSERT_TRUE(scanner.GetScannerInfo(out, &m_dynamic, true));
    EXPECT_EQ(out, ">" + GetResString<CRestoken>(48) + "\n" + Options(scanner) + "\n" +
                       m_dyn->GetTokenInfo() + GetResString<CRestoken>(74) + "\n" +
                       GetResString<CRestoken>(75) + "\n" + "\n\n");

    // Without a dynamic scanner the dynamic numbers list nothing; the own
    // regex part lists its tokens of the set.
    CMVScanner own("o", &tokens);
    // The global regex flag is not set here, so token 10 is listed by itself. Token 7 has no
    // literal part and 11 no dynamic scanner, so neither appears.
    own.SetRegexScanner(&m_regex);
    own.AddDynSymnos(&dynamic);
    out.clear();
    ASSERT_TRUE(own.GetScannerInfo(out, nullptr, false));
    EXPECT_EQ(out, Options(own) + "\n" + m_num->GetTokenInfo() + "\n\n");
}
