// The production head: its stored form by version, its local options and
// the links the compiler attaches to it.
#include "grammar/production_link.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "persistence/optionsprod.h"
#include "persistence/script.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/graph_builder.h"
#include "tests/support/mvp_writer.h"

namespace {
// Checks the production head both as stored data and as a node in the compiler's graph. The
// storage tests build bytes with CMvpWriter, read them through ReadHeadThenScript and compare
// fields, or compare the output of SerWrite with bytes put together field by field. The other
// tests exercise option lookup, attached links, parse states and Reset. Bit 0 of the option word
// links the two groups: it decides whether the ignore characters and the local inclusion name
// count, and the EBNF node must agree with it.
constexpr uint32_t kLocal = OptionMask(EProdOption::UseLocalOptions);

// The ignore characters and the inclusion are filled in even when `options` lacks kLocal, which
// lets a test see them dropped on reading.
SHeadFields Fields(uint32_t options)
{
    SHeadFields fields;
    fields.element = {"Expr", "a comment", "Term { \"+\" Term }", "csqu", "int a", "bool", options};
    fields.ignoreChars = " \t";
    fields.inclusion = "Comment";
    return fields;
}

// Reads one head and then one script from `bytes`; both must be there.
struct SRead {
    std::unique_ptr<CProduction_LINK> head;
    std::unique_ptr<CScript> after;
    int64_t consumed = 0;
};

// The script acts as a marker behind the head: it reads correctly only when the head took exactly
// its own bytes. The position is taken after both reads, so a test can compare it with the size of
// the whole input.
SRead ReadHeadThenScript(const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    SRead read;
    read.head = readOwned<CProduction_LINK>(reader, ENullRef::Refused);
    read.after = readOwned<CScript>(reader, ENullRef::Refused);
    read.consumed = reader.getPosition();
    return read;
}
}  // namespace

TEST(ProductionLinkTest, StoredFieldsDependOnTheVersion)
{
    struct SCase {
        int16_t version;
        uint32_t options;       // expected option word
        const char* ignore;     // expected ignore characters
        const char* inclusion;  // expected local inclusion
    };
    // The writer is given the same fields in each round. Version 1 yields no options and neither
    // text, version 2 brings the option word and the ignore characters, version 3 adds the
    // inclusion. The 4 is a second bit beside kLocal, so a reader that kept only the local flag
    // would fail.
    for (const SCase& c : {SCase{1, 0, "", ""}, SCase{2, kLocal | 4, " \t", ""},
                           SCase{3, kLocal | 4, " \t", "Comment"}}) {
        SCOPED_TRACE(c.version);
        CMvpWriter w;
        w.ProductionHead(1, Fields(kLocal | 4), c.version);
        if (c.version <= 1) w.Script(2, "discarded");  // stands where the ignore characters are
        w.Script(3, "next", "", "follows the head");
        const SRead read = ReadHeadThenScript(w.Bytes());
        ASSERT_NE(read.after, nullptr);
        // In version 1 the extra script comes first, so a head that failed to consume it would
        // give "discarded" here.
        EXPECT_EQ(read.after->GetName(), "next");
        EXPECT_EQ(read.consumed, static_cast<int64_t>(w.Size()));
        EXPECT_EQ(read.head->GetName(), "Expr");
        EXPECT_EQ(read.head->GetText(), "Term { \"+\" Term }");
        EXPECT_EQ(read.head->GetParams(), "int a");
        EXPECT_EQ(read.head->GetOptions(), c.options);
        EXPECT_EQ(read.head->HasLocalOptions(), c.options != 0);
        EXPECT_EQ(read.head->GetEBNFNode()->GetLocalOptions(), c.options != 0);
        EXPECT_EQ(read.head->GetEBNFNode()->GetName(), "Expr");
        EXPECT_EQ(read.head->GetIgnoreChars(), c.ignore);
        EXPECT_EQ(read.head->GetLocalInclusionProdName(), c.inclusion);
    }
}

TEST(ProductionLinkTest, WithoutLocalOptionsBothTextsAreEmptiedAndWrittenEmpty)
{
    CMvpWriter w;
    // The word 4 lacks kLocal, though the writer is still given both texts; reading must empty
    // them.
    w.ProductionHead(1, Fields(4), 3);
    w.Script(2, "next");
    const SRead read = ReadHeadThenScript(w.Bytes());
    EXPECT_EQ(read.head->GetIgnoreChars(), "");
    EXPECT_EQ(read.head->GetLocalInclusionProdName(), "");
    EXPECT_FALSE(read.head->HasLocalInclusion());

    SHeadFields empty = Fields(4);
    empty.ignoreChars.clear();
    empty.inclusion.clear();
    CMvpWriter expected;
    // Both texts are written as empty strings, not left out, so the stored layout is the same with
    // or without local options.
    expected.FunctionScriptFields(empty.element, 3).String("").String("");
    CMvpWriter written;
    read.head->SerWrite(written);
    EXPECT_EQ(written.Bytes(), expected.Bytes());
}

TEST(ProductionLinkTest, SwitchingLocalOptionsOffWritesEmptyTexts)
{
    CMvpWriter w;
    w.ProductionHead(1, Fields(kLocal), 3);
    w.Script(2, "next");
    const SRead read = ReadHeadThenScript(w.Bytes());
    EXPECT_TRUE(read.head->HasLocalInclusion());
    read.head->SetOption(0, false);
    EXPECT_FALSE(read.head->GetEBNFNode()->GetLocalOptions());
    EXPECT_FALSE(read.head->HasLocalInclusion());
    CMvpWriter written;
    read.head->SerWrite(written);
    CMvpWriter expected;
    // The loaded word was kLocal alone, so clearing bit 0 leaves 0, and both texts go out empty
    // although the head was read with " \t" and "Comment".
    expected.FunctionScriptFields(Fields(0).element, 3).String("").String("");
    EXPECT_EQ(written.Bytes(), expected.Bytes());
}

TEST(ProductionLinkTest, TotalOptionsWithAndWithoutLocalOptions)
{
    struct SCase {
        uint32_t word;
        uint32_t bit;
        bool fallback;
        bool expected;
    };
    const uint32_t bit5 = OptionMask(EProdOption::CommentToCode);
    const uint32_t bit17 = OptionMask(EProdOption::CreateInterface);
    const uint32_t bit6 = OptionMask(EProdOption::Interpretable);
    // `word` is a mask and `bit` an index. Bits 5 and 17 ignore the fallback: word 0 with fallback
    // true still gives false. Bit 6 counts only beside kLocal: bit6 alone with fallback false
    // gives false, kLocal | bit6 gives true, and kLocal alone gives false against a true fallback.
    const SCase cases[] = {
        {bit5, 5, false, true},  // always the head's own
        {0, 5, true, false},      {bit17, 17, false, true},
        {0, 17, true, false},     {bit6, 6, false, false},  // without local options: the fallback
        {0, 6, true, true},       {kLocal | bit6, 6, false, true},  // with them: the head's bit
        {kLocal, 6, true, false},
    };
    for (const SCase& c : cases) {
        CProduction_LINK head("P", "");
        head.SetOptions(c.word);
        EXPECT_EQ(head.TestTotalOption(c.bit, c.fallback), c.expected)
            << "word " << c.word << " bit " << c.bit;
    }
}

TEST(ProductionLinkTest, OptionBitsAbove31AreRefused)
{
    CProduction_LINK head("P", "");
    // The exception is caught by hand because its text is checked too; 32 is the first index past
    // a 32-bit word.
    try {
        head.SetOption(32, true);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "bitset");
    }
    EXPECT_EQ(head.GetOptions(), 0u);
    head.SetOptions(kLocal);
    bool found = false;
    EXPECT_THROW(head.TestOverwrittenGlobalOption(40, found), std::out_of_range);
}

TEST(ProductionLinkTest, LocalOptionsThatRepeatTheProjectsAreSwitchedOff)
{
    const uint32_t bit2 = OptionMask(EProdOption::CaseSensitive);
    const uint32_t bit5 = OptionMask(EProdOption::CommentToCode);
    const uint32_t bit17 = OptionMask(EProdOption::CreateInterface);
    // Fields in the order of the table's columns.
    // NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
    struct SCase {
        uint32_t headWord;
        const char* headInclusion;
        uint32_t projectWord;
        const char* projectInclusion;
        bool localAfter;
    };
    // The comparison skips bits 0, 5 and 17. In the first row the words are 37 and 131076; they
    // differ in exactly those three bits and both inclusions are empty, so the local options go
    // off. The third row has matching words but "Comment" against an empty name, which is enough
    // to keep them.
    const SCase cases[] = {
        {kLocal | bit2 | bit5, "", bit2 | bit17, "", false},  // differ in bits 0, 5, 17 only
        {kLocal | bit2, "", 0, "", true},                     // differ in bit 2
        {kLocal | bit2, "Comment", bit2, "", true},           // another inclusion production
        {kLocal | bit2, "Comment", bit2, "Comment", false},
    };
    for (const SCase& c : cases) {
        CMvpWriter w;
        SHeadFields fields = Fields(c.headWord);
        fields.inclusion = c.headInclusion;
        w.ProductionHead(1, fields, 3).Script(2, "next");
        const SRead read = ReadHeadThenScript(w.Bytes());
        read.head->CheckLocalOptions(c.projectWord, c.projectInclusion);
        EXPECT_EQ(read.head->HasLocalOptions(), c.localAfter)
            << c.headWord << " " << c.headInclusion;
        EXPECT_EQ(read.head->GetEBNFNode()->GetLocalOptions(), c.localAfter);
        // Only bit 0 may change: the first row goes from 37 to 36 and so keeps bits 2 and 5.
        EXPECT_EQ(read.head->GetOptions() & ~kLocal, c.headWord & ~kLocal) << "the other bits stay";
    }
}

TEST(ProductionLinkTest, LinksAttachedByTheCompiler)
{
    CGraphBuilder b;
    CProduction_LINK* head = b.Head("P");
    CProduction_LINK* comment = b.Head("Comment");
    EXPECT_EQ(head->GetInclusionProd(), nullptr);
    auto* incl = b.Make<CProduction_INCL>(0, comment, "Comment");
    head->SetInclusionIncl(incl);
    EXPECT_EQ(head->GetInclusionProd(), comment);

    CProduction_T* first = b.Terminal("a", 4);
    CProduction_T* second = b.Terminal("b", 5);
    EXPECT_TRUE(head->CanBeUsedInLA());
    head->SetNotLaProd(first);
    // The first node recorded wins; the second call must not replace it.
    head->SetNotLaProd(second);
    EXPECT_EQ(head->GetNotLAProd(), first);
    EXPECT_FALSE(head->CanBeUsedInLA());

    struct SState {
        uint8_t state;
        bool parsed;
        bool ignored;
    };
    // States 1 and 2 both count as parsed, while 4 means ignored and not parsed. State 4 has to
    // stay last, since the head keeps it and the check on `inRule` below depends on that.
    for (const SState& s : {SState{0, false, false}, SState{1, true, false}, SState{2, true, false},
                            SState{4, false, true}}) {
        head->SetParseState(s.state);
        EXPECT_EQ(head->GetIsParsed(), s.parsed) << int(s.state);
        EXPECT_EQ(head->GetParseIgnore(), s.ignored) << int(s.state);
    }
    CProduction_T* inRule = b.Terminal("c", 6, 0, head);
    EXPECT_TRUE(inRule->GetParseIgnore()) << "a node asks its head";
    EXPECT_FALSE(b.Terminal("d", 7)->GetParseIgnore()) << "a node without head";
}

TEST(ProductionLinkTest, ResetKeepsTheStoredPartsAndClearsTheCompilation)
{
    CMvpWriter w;
    w.ProductionHead(1, Fields(kLocal), 3).Script(2, "next");
    const SRead read = ReadHeadThenScript(w.Bytes());
    CProduction_LINK& head = *read.head;
    CGraphBuilder b;
    CProduction_T* body = b.Terminal("a", 4);
    // The values set from here to the reset differ from their cleared values, so each check for a
    // cleared value can fail.
    head.SetFirstChild(body);
    head.SetSym(3);
    head.SetIsReachable(true);
    head.SetIsStartRule(true);
    head.SetParseState(CProduction_LINK::kStartParsed);
    head.SetIsReady(ready::kRuleFirst | ready::kNextSet);
    head.SetNotLaProd(body);
    head.SetInclusionIncl(b.Make<CProduction_INCL>(0, b.Head("C"), "C"));

    head.Reset(true);
    EXPECT_EQ(head.GetSym(), 0);
    EXPECT_EQ(head.GetFirstChild(), nullptr);
    EXPECT_FALSE(head.GetIsReachable());
    EXPECT_FALSE(head.GetIsStartRule());
    EXPECT_EQ(head.GetParseState(), CProduction_LINK::kNotParsed);
    EXPECT_EQ(head.GetAnalysisWords().ready, 0u);
    EXPECT_EQ(head.GetNotLAProd(), nullptr);
    EXPECT_EQ(head.GetInclusionIncl(), nullptr);
    EXPECT_EQ(head.GetText(), "Term { \"+\" Term }");
    EXPECT_EQ(head.GetOptions(), kLocal);
    EXPECT_EQ(head.GetIgnoreChars(), " \t");
    // The name survives although the link to the INCL node is gone; it is "Comment" as read, not
    // the "C" of the node attached above.
    EXPECT_EQ(head.GetLocalInclusionProdName(), "Comment");
}

TEST(ProductionLinkTest, DeclarationsOfPlainNodesComeFromTheirTexts)
{
    CGraphBuilder b;
    auto* plain = b.Make<CProduction>();
    plain->SetParams("int a");
    plain->SetReturntype("bool");
    EXPECT_TRUE(plain->HasParameterExpr(true));
    EXPECT_EQ(plain->GetParameterExpr(true), "int a");
    EXPECT_EQ(plain->GetParameterDecl(false), "int a");
    EXPECT_TRUE(plain->HasReturntypeDecl(false));
    // A head answers from its code pieces, which only the code parse makes.
    CProduction_LINK* head = b.Head("P");
    head->SetParams("int a");
    EXPECT_FALSE(head->HasParameterDecl(true));
    EXPECT_FALSE(head->HasParameterExpr(true));
}
