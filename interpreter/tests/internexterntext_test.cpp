// Code texts split into interpreted and exported parts: the separation by
// the registered code-section parser, the mapping of interpreter positions
// back into the source, the hand-over to a machine, and the diagnostics of a
// failed separation.
#include "interpreter/internexterntext.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverrordata.h"
#include "foundation/whaterror.h"
#include "interpreter/machine.h"
#include "interpreter/mv_mverror.h"
#include "persistence/flags.h"
#include "runtime/message.h"
#include "runtime/pstateplugin.h"

namespace {

using Pieces = std::vector<std::string>;

// Without this bit the other two have no effect: 0x40 | 0x80 alone makes the separation call
// ResetFlags, so the parser works with its defaults.
constexpr uint32_t kLocal = 0x1;
// Together with kLocal this bit sends plain code and {{ }} blocks to the interpreter. Marked
// sections do not depend on it: {=y=} is interpreted and exported even under kLocal alone.
constexpr uint32_t kInterpretable = 0x40;
// Together with kLocal this bit sends plain code to the exported pieces. If kInterpretable is
// missing, that code becomes an export-only piece, so "abc" gives {"abc"} and not {"", "abc"}.
constexpr uint32_t kExportable = 0x80;
constexpr uint32_t kBoth = kLocal | kInterpretable | kExportable;

// The 13-character example: plain a, export-only b, plain c, interpreter-only d, plain e.
const std::string kExample = "a{_b_}c{-d-}e";

// Hands the source over as a half-open character range; the result stays in text. The rule name
// and the offset both enter the positions of parse errors, so a test that compares such positions
// passes its own values.
bool Separate(CInternExternText& text, const std::string& source, CMVErrorData& errors,
              const std::string& rulename = "rule", int32_t offset = 0)
{
    return text.SeparateTexts(source.data(), source.data() + source.size(), errors, rulename,
                              offset);
}

TEST(InternExternTextTest, SeparationFollowsTheSectionsAndTheLocalFlags)
{
    // Exported pieces alternate by index: even ones are export-only, odd ones are shared with the
    // interpreter. Code that begins with a shared stretch therefore has an empty piece in front,
    // as in {"", "abc"}. Shared stretches with no export-only code between them are joined: "c"
    // and "e" become "ce", because the "d" between them is not exported.
    struct Row {
        std::string source;
        uint32_t options;
        std::string interpreted;
        CodePiecePositions positions;
        Pieces pieces;
        int32_t leftOut = -1;  // where the error on plain code left out stands; -1: none
    };
    // In the example a stands at 0, b at 3, c at 6, d at 9 and e at 12. Leaving out b gives "acde"
    // with the half-open source ranges 0-1, 6-7, 9-10 and 12-13, whose lengths add up to the four
    // interpreted characters.
    const std::vector<Row> rows = {
        {kExample, kBoth, "acde", {{0, 1}, {6, 7}, {9, 10}, {12, 13}}, {"", "a", "b", "ce"}},
        {"abc", kBoth, "abc", {{0, 3}}, {"", "abc"}},
        {"abc", kLocal | kExportable, "", {}, {"abc"}, 0},
        {"abc", kLocal | kInterpretable, "abc", {{0, 3}}, {}},
        {"x{=y=}z", kLocal | kExportable, "y", {{3, 4}}, {"x", "y", "z"}, 0},
        // White space and a comment are no code; "z" is.
        {" // c\n {=y=}z", kLocal, "y", {{9, 10}}, {"", "y"}, 12},
        {"{{ab}}", kLocal | kInterpretable, "ab", {{2, 4}}, {}},
        // A `{{ }}` block left out is what the flag is for: no error.
        {"{{ab}}", kLocal, "", {}, {}},
    };
    for (const Row& row : rows) {
        CFlags options(row.options);
        CInternExternText text(2, options, 5);
        CMVErrorData errors;
        // Plain code that is left out is reported in errors but does not fail the separation, so
        // the answer is true even in the rows that expect one error.
        EXPECT_TRUE(Separate(text, row.source, errors)) << row.source;
        EXPECT_EQ(text.GetInterpretableText(), row.interpreted) << row.source;
        EXPECT_EQ(text.GetPiecePositions(), row.positions) << row.source;
        EXPECT_EQ(text.GetExportedPieces(), row.pieces) << row.source;
        ASSERT_EQ(errors.GetErrorCount(), row.leftOut < 0 ? 0 : 1) << row.source;
        if (row.leftOut < 0) continue;
        const CMVError& error = errors.GetError(0);
        EXPECT_NE(error.GetErrorString().find("\"Interpretable\""), std::string::npos);
        EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
        // The start is a position in the source, not in the interpreted text: z is reported at 12
        // although the interpreted text is just "y".
        EXPECT_EQ(error.GetStartPos(), row.leftOut) << row.source;
        EXPECT_EQ(error.GetField(), 2);
    }
}

TEST(InternExternTextTest, PositionsOfTheInterpretedTextMapBackIntoTheSource)
{
    CFlags options(kBoth);
    CInternExternText text(2, options, 5);
    CMVErrorData errors;
    ASSERT_TRUE(Separate(text, kExample, errors));
    // The end of a stretch stays in that stretch: 1 is the end of "a", not
    // the start of "c"; past the interpreted text a position is unchanged.
    const std::vector<std::pair<int32_t, int32_t>> rows = {{0, 0},  {1, 1},  {2, 7},
                                                           {3, 10}, {4, 13}, {9, 9}};
    // Trace for 2: "a" covers 0-1 of the interpreted text and "c" covers 1-2, so 2 is the end of
    // "c". That character stands at 6 in the source, so its end is 7. The interpreted text has
    // four characters, so 9 lies past it.
    for (const auto& [itp, source] : rows) EXPECT_EQ(text.ItpTextPosition(itp), source) << itp;
    EXPECT_EQ(text.GetInterpreterCodeStart(), 0);

    // A second separation on the same object replaces the first. The export-only section in front
    // takes six characters, so the first interpreted character now stands at 6.
    ASSERT_TRUE(Separate(text, "{_xx_}" + kExample, errors));
    EXPECT_EQ(text.GetInterpreterCodeStart(), 6);

    // Text that is set directly has no recorded stretches, so there is nothing to map with, and
    // positions stay as they are both inside the text and past its end.
    CInternExternText direct(2, options, 5);
    direct.SetInterpretableText("abc");
    for (const int32_t p : {0, 1, 3, 9, 100}) EXPECT_EQ(direct.ItpTextPosition(p), p) << p;
    EXPECT_EQ(direct.GetInterpreterCodeStart(), 0);
}

TEST(InternExternTextTest, AnEmptyRangeAnswersTrueAndKeepsTheEarlierSeparation)
{
    CFlags options(kBoth);
    CInternExternText text(2, options, 5);
    CMVErrorData errors;
    ASSERT_TRUE(Separate(text, kExample, errors));
    // Both pointers are equal, so the range is empty. Text, pieces and positions of the earlier
    // call all stay, which means that a caller cannot clear them by passing an empty source.
    EXPECT_TRUE(text.SeparateTexts(kExample.data(), kExample.data(), errors, "rule", 0));
    EXPECT_EQ(text.GetInterpretableText(), "acde");
    EXPECT_EQ(text.GetExportedPieces(), (Pieces{"", "a", "b", "ce"}));
    EXPECT_EQ(text.GetPiecePositions().size(), 4u);
    EXPECT_EQ(errors.GetErrorCount(), 0);
}

TEST(InternExternTextTest, AnUnclosedSectionIsOneErrorAtOnePosition)
{
    const std::string source = "ab{=cd";
    // What the parser itself reports, to compare the diagnostic with.
    int32_t end = -1;
    int32_t code = -1;
    {
        CodePiecePositions positions;
        std::string interpreted;
        Pieces pieces;
        morva::CMV_ParseStatePlugin<char> plugin;
        try {
            // Split takes no flags; the splitter holds them, so they have to be set first. The
            // values true, true are what kBoth leads to, which makes this run comparable with the
            // one through Separate.
            CCodeSectionSplitter::Required().SetFlags(true, true);
            CCodeSectionSplitter::Required().Split(source.data(), source.data() + source.size(),
                                                   positions, interpreted, pieces, plugin);
        } catch (const morva::CMV_ParseError& error) {
            end = error.GetEndPos();
            code = error.m_code;
        }
        // end keeps its start value of -1 unless the catch ran, so this stops the test before a
        // meaningless position is used in the comparison further down.
        ASSERT_GE(end, 0) << "the parser accepted an unclosed section";
    }
    CFlags options(kBoth);
    CInternExternText text(5, options, 8);
    CMVErrorData errors;
    // The offset 3 and the name length 4 differ from each other and from zero, so the expected
    // shift of 3 + 4 + 1 = 8 shows that both take part.
    EXPECT_FALSE(Separate(text, source, errors, "elem", 3));
    ASSERT_EQ(errors.GetErrorCount(), 1);
    const CMVError& error = errors.GetError(0);
    EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError);
    EXPECT_EQ(error.GetStartPos(), error.GetEndPos());
    // The end position moved by the offset, the rule name and one separator.
    EXPECT_EQ(error.GetStartPos(), text.ItpTextPosition(end + 3 + 4 + 1));
    EXPECT_EQ(error.GetRulename(), "elem");
    EXPECT_EQ(error.GetField(), 5);
    EXPECT_EQ(error.GetPage(), 8);
    EXPECT_EQ(error.GetHlpCtx(), HlpCtxFromIDS(code, EHlpCtxKind::Parse));
}

// A splitter that writes two stretches, collects a warning, then fails as told.
class CFailingSplitter : public CCodeSectionSplitter {
public:
    // Left empty, Split returns normally; a test that wants a failure stores a function here that
    // throws.
    std::function<void()> fail;
    std::vector<std::string> calls;

    void SetFlags(bool interpretable, bool exportable) override
    {
        calls.push_back(std::string("set ") + (interpretable ? "1" : "0") +
                        (exportable ? "1" : "0"));
    }
    void ResetFlags() override { calls.push_back("reset"); }
    // Stretches, interpreted text and warning are all written before fail runs, so a throw leaves
    // them behind for the caller. The stretches 5-6 and 9-12 hold one and three characters and so
    // fit "abcd": a stands at 5, and b, c and d stand at 9, 10 and 11.
    void Split(const char*, const char*, CodePiecePositions& positions, std::string& interpreted,
               Pieces&, morva::CMV_ParseStatePlugin<char>& plugin) override
    {
        calls.push_back("split");
        positions = {{5, 6}, {9, 12}};
        interpreted = "abcd";
        plugin.AddMessage(morva::CMV_Warning("collected", 7, 8, nullptr, nullptr, 35));
        if (fail) fail();
    }
    // -1 says that no plain code was left out, so no further error disturbs the counts in the
    // tests that use this splitter.
    int32_t FirstLeftOutPlainCode() const override { return -1; }
};

TEST(InternExternTextTest, EachFailureOfTheSeparationBecomesOneErrorBeforeTheCollectedMessages)
{
    constexpr int32_t kItpId = 18;    // has a help page among the interpreter messages
    constexpr int32_t kParseId = 35;  // has one among the parse messages
    // The same id has to lead to different help pages for the two kinds. If the pages were equal,
    // the rows below could not show which kind was used.
    ASSERT_NE(HlpCtxFromIDS(kItpId, EHlpCtxKind::Itp), HlpCtxFromIDS(kItpId, EHlpCtxKind::Parse));
    ASSERT_NE(HlpCtxFromIDS(kParseId, EHlpCtxKind::Parse),
              HlpCtxFromIDS(kParseId, EHlpCtxKind::Itp));
    struct Row {
        const char* name;
        std::function<void()> fail;
        std::string text;
        int32_t start, end;
        int32_t hlpCtx;
    };
    // The interpreter error's positions already count in the interpreted text: 1 is the end of
    // "a", source 6, and 3 lies two characters into "bcd", source 9 + 2 = 11. The parse error
    // gives 0 + 0 + 2 + 1 = 3, so 11 for both start and end. The engine failure carries no
    // position and is reported at 0 without mapping, which would have given 5.
    const std::vector<Row> rows = {
        {"interpreter error",
         [] {
             itp::CICppError error("itp says", kItpId, 1);
             error.SetEndPos(3);
             throw error;
         },
         "itp says", 6, 11, HlpCtxFromIDS(kItpId, EHlpCtxKind::Itp)},
        // End 0, offset 0, rule name "ab": 3 after the name, inside "bcd".
        {"parse error",
         [] { throw morva::CMV_ParseError("parse says", 0, 0, nullptr, nullptr, kParseId); },
         "parse says", 11, 11, HlpCtxFromIDS(kParseId, EHlpCtxKind::Parse)},
        {"engine failure", [] { throw CWhatError("engine says"); }, "engine says", 0, 0, 0},
    };
    for (const Row& row : rows) {
        CFailingSplitter splitter;
        splitter.fail = row.fail;
        // Makes Separate work with this splitter. The registration is declared after the splitter
        // and is therefore destroyed before it, so it does not outlive the object it was given.
        const CCodeSectionSplitterRegistration registration(splitter);
        CFlags options(kBoth);
        CInternExternText text(4, options, 1);
        CMVErrorData errors;
        EXPECT_FALSE(Separate(text, "whatever", errors, "ab", 0)) << row.name;
        ASSERT_EQ(errors.GetErrorCount(), 2) << row.name;
        const CMVError& error = errors.GetError(0);
        EXPECT_EQ(error.GetErrorString(), row.text) << row.name;
        EXPECT_EQ(error.GetRulename(), "ab") << row.name;
        EXPECT_EQ(error.GetStartPos(), row.start) << row.name;
        EXPECT_EQ(error.GetEndPos(), row.end) << row.name;
        EXPECT_EQ(error.GetField(), 4) << row.name;
        EXPECT_EQ(error.GetPage(), 1) << row.name;
        EXPECT_EQ(error.GetDgnLevel(), kDgnLevelError) << row.name;
        EXPECT_EQ(error.GetHlpCtx(), row.hlpCtx) << row.name;
        // The warning was added before the throw, yet it stands second and keeps its own level: a
        // failed separation does not swallow what was collected until then.
        const CMVError& collected = errors.GetError(1);
        EXPECT_EQ(collected.GetErrorString(), "collected") << row.name;
        EXPECT_EQ(collected.GetDgnLevel(), kDgnLevelWarning) << row.name;
        // What the splitter wrote before it failed stays.
        EXPECT_EQ(text.GetInterpretableText(), "abcd") << row.name;
    }
}

TEST(InternExternTextTest, OtherExceptionsPassThroughUnchanged)
{
    CFailingSplitter splitter;
    splitter.fail = [] { throw std::out_of_range("not ours"); };
    const CCodeSectionSplitterRegistration registration(splitter);
    CFlags options(kBoth);
    CInternExternText text(2, options, 5);
    CMVErrorData errors;
    // This type is none of the three failures that become an error entry, so it reaches the
    // caller. The warning collected before the throw is then not reported either, hence the count
    // of 0.
    EXPECT_THROW(Separate(text, "x", errors), std::out_of_range);
    EXPECT_EQ(errors.GetErrorCount(), 0);
}

TEST(InternExternTextTest, LocalOptionsSetTheParserFlagsElseTheDefaultsComeBack)
{
    struct Row {
        uint32_t options;
        const char* call;
    };
    const std::vector<Row> rows = {{kBoth, "set 11"},
                                   {kLocal, "set 00"},
                                   {kLocal | kExportable, "set 01"},
                                   {kInterpretable | kExportable, "reset"},
                                   {0, "reset"}};
    for (const Row& row : rows) {
        CFailingSplitter splitter;
        const CCodeSectionSplitterRegistration registration(splitter);
        CFlags options(row.options);
        CInternExternText text(2, options, 5);
        CMVErrorData errors;
        EXPECT_TRUE(Separate(text, "x", errors)) << row.options;
        // The flags are set or reset before each split, so what an earlier separation left in the
        // splitter does not carry over. Nothing is called after the split, so the flags stay as
        // they are until the next one.
        EXPECT_EQ(splitter.calls, (std::vector<std::string>{row.call, "split"})) << row.options;
        // The collected warning is reported: field 2, this page, unmapped.
        ASSERT_EQ(errors.GetErrorCount(), 1);
        EXPECT_EQ(errors.GetError(0).GetStartPos(), 7);
        EXPECT_EQ(errors.GetError(0).GetEndPos(), 8);
        EXPECT_EQ(errors.GetError(0).GetField(), 2);
        EXPECT_EQ(errors.GetError(0).GetPage(), 5);
    }
}

TEST(InternExternTextTest, CollectedMessagesGetTheLevelOfTheirKind)
{
    struct Row {
        morva::EMessageKind kind;
        uint8_t level;
    };
    using K = morva::EMessageKind;
    // K(9) is made by a cast instead of a name and gets 4, the same level as ExitFailed.
    const std::vector<Row> rows = {{K::Message, 2},  {K::ExitOk, 2}, {K::ExitFailed, 4},
                                   {K::Warning, 0},  {K::Error, 1},  {K::ParseError, 1},
                                   {K::SemError, 1}, {K(9), 4}};
    morva::CMV_ParseStatePlugin<char> plugin;
    // The text contains the number of the kind, so these messages all differ and none of them is
    // dropped as a repeat.
    for (const Row& row : rows)
        plugin.AddMessage(morva::CMV_Message("m" + std::to_string(static_cast<int>(row.kind)), 2, 4,
                                             nullptr, nullptr, row.kind, 35));
    plugin.AddMessage(morva::CMV_Message("m4", 2, 4, nullptr, nullptr, K::Error, 35));
    CFlags options(kBoth);
    CInternExternText text(4, options, 8);
    text.SetInterpretableText("abc");
    CMVErrorData errors;
    // The object was built with field 4, yet the entries get field 2; the page 8 is taken from the
    // object. The rule name shifts nothing here, so the positions 2 and 4 arrive unchanged.
    text.HandlePluginErrors(plugin, "rule", errors);
    ASSERT_EQ(errors.GetErrorCount(), static_cast<int32_t>(rows.size()))
        << "a message equal to an earlier one is dropped";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CMVError& error = errors.GetError(static_cast<int32_t>(i));
        EXPECT_EQ(error.GetDgnLevel(), rows[i].level) << i;
        EXPECT_EQ(error.GetField(), 2) << i;
        EXPECT_EQ(error.GetPage(), 8) << i;
        EXPECT_EQ(error.GetStartPos(), 2) << i;
        EXPECT_EQ(error.GetEndPos(), 4) << i;
        EXPECT_EQ(error.GetHlpCtx(), HlpCtxFromIDS(35, EHlpCtxKind::Parse)) << i;
    }
}

// A machine that records what it was asked to parse.
class CRecordingMachine : public CMVMachine {
public:
    // Both Parse overloads and ParseExpression write to this one list, so a test can compare which
    // of them was chosen and in what order. Empty text leaves a trace too: "text " with nothing
    // after the blank.
    std::vector<std::string> calls;
    bool Parse(const std::string& code, CItp_PStatePlugin*) override
    {
        calls.push_back("text " + code);
        return true;
    }
    bool Parse(const Pieces& pieces, CItp_PStatePlugin*) override
    {
        std::string call = "pieces";
        for (const std::string& piece : pieces) call += " [" + piece + "]";
        calls.push_back(call);
        return true;
    }
    bool ParseExpression(const std::string& text, CItp_PStatePlugin*) override
    {
        calls.push_back("expression " + text);
        return true;
    }
};

TEST(InternExternTextTest, TheMachineParsesTheInterpretedTextOrInExportModeThePieces)
{
    struct Row {
        const char* name;
        std::function<void(CInternExternText&)> fill;
        std::vector<std::string> calls;  // ParseMachine and ParseExpression, export mode off and on
    };
    // Setting only the exportable text leaves the interpreted text empty, hence the bare "text "
    // and "expression ". In export mode the pieces {"", "t"} reach ParseMachine as plain text,
    // while {"t"}, which is export-only, goes out as a list. ParseExpression joins the pieces
    // instead: "" + "a" + "b" + "ce" gives "abce".
    const std::vector<Row> rows = {
        {"shared text",
         [](CInternExternText& t) { t.SetExportableText("t", false); },
         {"text ", "text t", "expression ", "expression t"}},
        {"export-only text",
         [](CInternExternText& t) { t.SetExportableText("t", true); },
         {"text ", "pieces [t]", "expression ", "expression t"}},
        {"separated",
         [](CInternExternText& t) {
             CMVErrorData errors;
             // A failing ASSERT_TRUE returns from this lambda only, not from the test; the row
             // would then go on to the comparison of the calls.
             ASSERT_TRUE(Separate(t, kExample, errors));
         },
         {"text acde", "pieces [] [a] [b] [ce]", "expression acde", "expression abce"}},
    };
    for (const Row& row : rows) {
        CFlags options(kBoth);
        CInternExternText text(2, options, 5);
        row.fill(text);
        CRecordingMachine machine;
        EXPECT_TRUE(text.ParseMachine(machine, nullptr, false));
        EXPECT_TRUE(text.ParseMachine(machine, nullptr, true));
        EXPECT_TRUE(text.ParseExpression(machine, nullptr, false));
        EXPECT_TRUE(text.ParseExpression(machine, nullptr, true));
        EXPECT_EQ(machine.calls, row.calls) << row.name;
    }
}

TEST(InternExternTextTest, SettingTextsDirectly)
{
    CFlags options(kBoth);
    CInternExternText text(2, options, 5);
    EXPECT_EQ(text.GetExportableText(), "");
    text.SetExportableText("one", false);
    EXPECT_EQ(text.GetExportedPieces(), (Pieces{"", "one"}));
    // The argument comes from the pieces that this call replaces, and its text must survive that.
    // The flag true makes it an export-only piece at index 0, so the empty piece in front
    // disappears.
    text.SetExportableText(text.GetExportedPieces()[1], true);
    EXPECT_EQ(text.GetExportedPieces(), (Pieces{"one"}));
    EXPECT_EQ(text.GetExportableText(), "one");
    text.SetInterpretableText("code");
    // Setting the text to its own present value must not empty it.
    text.SetInterpretableText(text.GetInterpretableText());
    EXPECT_EQ(text.GetInterpretableText(), "code");
    EXPECT_TRUE(text.GetPiecePositions().empty());
}

}  // namespace
