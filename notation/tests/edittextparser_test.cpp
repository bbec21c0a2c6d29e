// The code-section notation: interpreted text, positions and exported pieces
// under the two flags, and the errors of malformed sections.
#include "notation/edittextparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/language_guard.h"

namespace {
using morva::CEditTextParser;

// The parser's three outputs flattened to strings, so that a table row can hold them as literals
// and a mismatch prints in readable form. An empty piece shows as "[]", which keeps it distinct
// from no piece at all.
struct Split {
    std::string interpreted;
    std::string positions;  // "(b,e)" per stretch
    std::string pieces;     // "[p]" per piece
};

// Runs one parse under whatever flags the caller has set on the parser. A parse error is not
// caught here, so the error tests can call this and catch it themselves.
Split SplitText(CEditTextParser& parser, const std::string& text)
{
    morva::TextPositions positions;
    // Filled beforehand to prove that the parse replaces the text even when the result is empty:
    // the row for "" expects "" and not "stale".
    std::string interpreted = "stale";
    std::vector<std::string> pieces;
    parser.Parse(text.data(), text.data() + text.size(), positions, interpreted, pieces, nullptr);
    Split split{interpreted, "", ""};
    // The offsets are bytes in the source text, begin included and end excluded. In "{=X=}" the X
    // is (2,3), just behind the two-byte opener.
    for (const auto& [b, e] : positions)
        split.positions += "(" + std::to_string(b) + "," + std::to_string(e) + ")";
    for (const auto& piece : pieces) split.pieces += "[" + piece + "]";
    return split;
}

// One input with the two current flags and the expected strings in the format SplitText builds.
// The flags decide where plain code and "{{ }}" go, as the repeated "abc" and "{{o}}" rows show.
struct SplitRow {
    const char* text;
    bool interpretable;
    bool exportable;
    const char* interpreted;
    const char* positions;
    const char* pieces;
};

class EditTextSplitTest : public ::testing::TestWithParam<SplitRow> {};

// Builds a parser for each row, so no flag carries over from another row. Only the current flags
// are set, because the parse is not preceded by a reset to the defaults.
TEST_P(EditTextSplitTest, SplitsTheText)
{
    const SplitRow& row = GetParam();
    CEditTextParser parser;
    parser.SetInterpretable(row.interpretable);
    parser.SetExportable(row.exportable);
    const Split split = SplitText(parser, row.text);
    EXPECT_EQ(split.interpreted, row.interpreted) << row.text;
    EXPECT_EQ(split.positions, row.positions) << row.text;
    EXPECT_EQ(split.pieces, row.pieces) << row.text;
}

// Pieces alternate, starting with an export-only one. "A{_X_}B{-Y-}C" gives "[][A][X][BC]": the
// empty piece stands for the missing export-only text before A, X is export-only, and B and C join
// because the interpret-only Y adds nothing to the export. The interpreted text "ABYC" leaves out
// X. Blanks and comments before code are dropped, so "  x" starts at 2, but once code has begun
// they stay. A closer inside a string or comment does not end its section.
INSTANTIATE_TEST_SUITE_P(
    Texts, EditTextSplitTest,
    ::testing::Values(
        SplitRow{"A{_X_}B{-Y-}C", true, true, "ABYC", "(0,1)(6,7)(9,10)(12,13)", "[][A][X][BC]"},
        SplitRow{"", true, true, "", "", ""},
        SplitRow{"abc", true, true, "abc", "(0,3)", "[][abc]"},
        SplitRow{"abc", false, true, "", "", "[abc]"},
        SplitRow{"abc", true, false, "abc", "(0,3)", ""},
        SplitRow{"  x", true, true, "x", "(2,3)", "[][x]"},
        SplitRow{"// c\nx /* y */ z ", true, true, "x /* y */ z ", "(5,17)", "[][x /* y */ z ]"},
        SplitRow{"{=a=}\n  b", true, true, "ab", "(2,3)(8,9)", "[][ab]"},
        SplitRow{"{_X_}P", true, true, "P", "(5,6)", "[X][P]"},
        SplitRow{"{=X=}", true, true, "X", "(2,3)", "[][X]"},
        SplitRow{"{-X-}", true, true, "X", "(2,3)", ""},
        SplitRow{"{_a_}{=b=}{_c_}{=d=}", true, true, "bd", "(7,8)(17,18)", "[a][b][c][d]"},
        SplitRow{"{=a=}{-b-}{=c=}", true, true, "abc", "(2,3)(7,8)(12,13)", "[][ac]"},
        SplitRow{"{= a = \"=}\"; =}", true, true, " a = \"=}\"; ", "(2,13)", "[][ a = \"=}\"; ]"},
        SplitRow{"{= a // =}\n=}", true, true, " a // =}\n", "(2,11)", "[][ a // =}\n]"},
        SplitRow{"{= a /* -} =} */ b=}", true, true, " a /* -} =} */ b", "(2,18)",
                 "[][ a /* -} =} */ b]"},
        SplitRow{"{{o}}", true, true, "o", "(2,3)", "[][o]"},
        SplitRow{"{{o}}", false, true, "", "", "[o]"},
        SplitRow{"{{o}}", true, false, "o", "(2,3)", ""},
        SplitRow{"{_\"_}\"_}", true, true, "", "", "[\"_}\"]"}));

// The expected error of one malformed text. The message is a prefix, so a row need not spell out
// what may follow it, and start and end are byte offsets like those in SplitRow.
struct ErrorRow {
    const char* text;
    int32_t code;
    const char* message;  // the start of the message text
    int32_t start;
    int32_t end;
};

class EditTextErrorTest : public ::testing::TestWithParam<ErrorRow> {};

// Expects SplitText to throw. If it returns, FAIL records the failure and leaves the test before
// the catch block could matter.
TEST_P(EditTextErrorTest, ThrowsTheParseError)
{
    const CLanguageGuard language;
    // The message text depends on the current language, as the German test at the end shows, so it
    // has to be fixed before the parse for the prefix comparison to hold.
    SetCurrentLanguage(ELanguage::English);
    const ErrorRow& row = GetParam();
    CEditTextParser parser;
    try {
        SplitText(parser, row.text);
        FAIL() << "no error for " << row.text;
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_EQ(error.m_code, row.code) << row.text;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means the text begins with the expected message.
        EXPECT_EQ(std::string(error.GetText()).rfind(row.message, 0), 0u)
            << row.text << ": " << error.GetText();
        EXPECT_EQ(error.GetStartPos(), row.start) << row.text;
        EXPECT_EQ(error.GetEndPos(), row.end) << row.text;
    }
}

// A nested opener is reported at its own place: "{-" in the first row covers 3 to 5, "{_" in the
// second 5 to 7. A section without its end is reported at its opener, 0 to 2. With the wrong
// closer in "{_ x -}" the position is 4 to 5, the blank before "-}".
INSTANTIATE_TEST_SUITE_P(
    Rejected, EditTextErrorTest,
    ::testing::Values(ErrorRow{"{= {- x -} =}", 79, "Continuation with c++ code expected", 3, 5},
                      ErrorRow{"{- a {_ b _} -}", 79, "Continuation with c++ code expected", 5, 7},
                      ErrorRow{"{= abc", 35, "expected: \"=}\"", 0, 2},
                      ErrorRow{"{_ x -}", 35, "expected: \"RPE\"", 4, 5}));

// Checks the rule name instead of the message, which is why no language is set here.
TEST(EditTextParserTest, NestedSectionErrorNamesTheRule)
{
    CEditTextParser parser;
    const std::string text = "{= {- x -} =}";
    try {
        SplitText(parser, text);
        FAIL() << "no error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_STREQ(error.GetProductionName(), "NestedSemText");
    }
}

// A new parser has its current flags on and its defaults off, so a reset before any default is set
// turns both outputs off.
TEST(EditTextParserTest, ResetCopiesTheDefaultsWhichAreOffBeforeTheProjectSetsThem)
{
    CEditTextParser parser;
    ASSERT_TRUE(parser.GetInterpretable() && parser.GetExportable());
    parser.ResetInterpretable();
    parser.ResetExportable();
    EXPECT_FALSE(parser.GetInterpretable());
    EXPECT_FALSE(parser.GetExportable());
    // With both flags off plain code goes nowhere: no piece is added, and the interpreted text is
    // still cleared of its old content.
    const Split split = SplitText(parser, "abc");
    EXPECT_EQ(split.interpreted, "");
    EXPECT_EQ(split.pieces, "");

    // Setting the default also sets the current flag, so the current one is switched off again by
    // itself. Otherwise the reset below would have nothing to change and the check would prove
    // nothing.
    parser.SetDefaultInterpretable(true);
    parser.SetInterpretable(false);
    EXPECT_TRUE(parser.GetDefaultInterpretable());
    parser.ResetInterpretable();
    EXPECT_TRUE(parser.GetInterpretable());
    // Resetting one flag leaves the other as it was, still off from the first reset.
    EXPECT_FALSE(parser.GetExportable());
}

// Plain code taken without a parse: what the parse gives, under every pair
// of flags, for each text it takes; the texts whose first byte the ignore
// part could take, or that hold a "{", are left to the parse.
TEST(EditTextParserTest, PlainCodeIsSplitAsTheParseSplitsIt)
{
    // Only an opening brace matters, so closers such as "-}" and "=}x" count as plain code.
    // Comments and blanks behind the first byte are taken along unchanged.
    const char* const taken[] = {
        "str", "x = 1;", "a /* b */ c", "f(\"}\");\n", "n}", "a\tb \r\n", "a//b", "-}", "=}x",
    };
    // The test on the first byte is coarse: "/x" is no comment but is refused because of its
    // slash. The last text starts with a byte above 127; the hex escape ends before the "x", which
    // is not a hex digit.
    const char* const refused[] = {
        " str", "\tx", "\nx", "// c\nx", "/* c */ x", "/x", "a{b", "{=x=}", "x{_y_}", "\x80x",
    };
    CEditTextParser parser;
    for (const bool interpretable : {true, false}) {
        for (const bool exportable : {true, false}) {
            parser.SetInterpretable(interpretable);
            parser.SetExportable(exportable);
            for (const std::string text : taken) {
                // Starts with an entry of the caller, as the parse below does, so that equal
                // results also mean both append and neither clears the list.
                morva::TextPositions positions{{7, 7}};
                std::string interpreted = "stale";
                std::vector<std::string> pieces;
                ASSERT_TRUE(parser.ParsePlain(text.data(), text.data() + text.size(), positions,
                                              interpreted, pieces))
                    << text;
                // Read before the full parse, which runs on the same parser and may set the value
                // anew. Read later, it would compare the parse with itself.
                const int32_t leftOut = parser.FirstLeftOutPlainCode();
                morva::TextPositions parsedPositions{{7, 7}};
                std::string parsedInterpreted = "stale";
                std::vector<std::string> parsedPieces;
                parser.Parse(text.data(), text.data() + text.size(), parsedPositions,
                             parsedInterpreted, parsedPieces, nullptr);
                EXPECT_EQ(interpreted, parsedInterpreted) << text;
                EXPECT_EQ(positions, parsedPositions) << text;
                EXPECT_EQ(pieces, parsedPieces) << text;
                EXPECT_EQ(leftOut, parser.FirstLeftOutPlainCode()) << text;
            }
            for (const std::string text : refused) {
                morva::TextPositions positions;
                // A refusal has to leave the three outputs untouched, since the caller goes on to
                // the full parse with the same variables.
                std::string interpreted = "kept";
                std::vector<std::string> pieces;
                EXPECT_FALSE(parser.ParsePlain(text.data(), text.data() + text.size(), positions,
                                               interpreted, pieces))
                    << text;
                EXPECT_EQ(interpreted, "kept") << text;
                EXPECT_TRUE(positions.empty() && pieces.empty()) << text;
            }
        }
    }
}

// The interpreted text is replaced while the other two lists grow. The shared instance keeps its
// flags between tests, so both are set here first.
TEST(EditTextParserTest, PositionsAndPiecesAreAppendedToWhatTheCallerHolds)
{
    CEditTextParser& parser = CEditTextParser::Instance();
    parser.SetInterpretable(true);
    parser.SetExportable(true);
    morva::TextPositions positions{{7, 7}};
    std::string interpreted = "old";
    std::vector<std::string> pieces{"kept"};
    morva::CMV_ParseStatePlugin<char> plugin;
    const std::string text = "{-x-}y";
    parser.Parse(text.data(), text.data() + text.size(), positions, interpreted, pieces, &plugin);
    EXPECT_EQ(interpreted, "xy");
    EXPECT_EQ(positions, (morva::TextPositions{{7, 7}, {2, 3}, {5, 6}}));
    // With "kept" at index 0, "y" lands at index 1 and needs no empty piece before it. Into an
    // empty list, plain code comes as "[][abc]". So what the caller already holds decides whether
    // a filler is added.
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "y"}));
}
}  // namespace

namespace {
// The same fault as in the error table keeps its code 79 in German; only the text changes. Callers
// should tell errors apart by the code.
TEST(EditTextParserTest, NestedSectionTextFollowsTheLanguage)
{
    const CLanguageGuard language;
    SetCurrentLanguage(ELanguage::German);
    CEditTextParser parser;
    try {
        SplitText(parser, "{= {- x -} =}");
        FAIL() << "no error";
    } catch (const morva::CMV_ParseError& error) {
        EXPECT_STREQ(error.GetText(), "Fortsetzung mit C++-Code erwartet");
        EXPECT_EQ(error.m_code, 79);
    }
}
}  // namespace
