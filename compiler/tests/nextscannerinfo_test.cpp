// A node's listing of the scanner of its next token, through the parse state
// it would run against.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "compiler/mvliteralscanner.h"
#include "compiler/mvscanner.h"
#include "grammar/parsestate.h"
#include "grammar/parsestateplugin.h"
#include "tests/support/bset_dump.h"
#include "tests/support/graph_builder.h"

TEST(NextScannerInfoTest, TheListingOfTheNextScannerIsAppended)
{
    const std::string text = "x";
    CMVParseState<char> without(nullptr, text.data(), text.data() + text.size());
    std::ostringstream out;
    std::wostringstream wout;
    CMVParseStatePlugin plugin(&out, &wout, nullptr, false);
    CMVParseState<char> withPlugin(&plugin, text.data(), text.data() + text.size());

    CGraphBuilder b;
    CProduction_T* t = b.Terminal("t", 7);
    std::string listing = "kept";
    EXPECT_FALSE(t->GetNextScannerInfo(without, listing)) << "no next scanner";
    EXPECT_EQ(listing, "kept");

    // A scanner testing every literal of the global literal part lists that line.
    const CBSet tokens = MakeBSet({8});
    CMVLiteralScanner literal(nullptr, false);
    CMVScanner scanner("s", &tokens);
    scanner.SetLiteralScanner(&literal);
    scanner.SetUseGlobalLiteralScanner(true);
    scanner.SetTestAllLiterals(true);
    t->SetNextScanner(&scanner);
    const std::string expected =
        "kept\nOptions: sep !icase, global lit (all) !rgx\ntesting all literal tokens\n\n\n";
    ASSERT_TRUE(t->GetNextScannerInfo(without, listing));
    EXPECT_EQ(listing, expected) << "no heading";
    // The runtime plug-in's dynamic scanner is none of the engine's: the
    // dynamic numbers list nothing through it.
    const CBSet dynamic = MakeBSet({11});
    scanner.AddDynSymnos(&dynamic);
    std::string again = "kept";
    ASSERT_TRUE(t->GetNextScannerInfo(withPlugin, again));
    EXPECT_EQ(again, expected);

    // Nothing listed: false, and nothing appended.
    CMVScanner bare("b", &tokens);
    t->SetNextScanner(&bare);
    std::string none;
    EXPECT_FALSE(t->GetNextScannerInfo(withPlugin, none));
    EXPECT_EQ(none, "");
}
