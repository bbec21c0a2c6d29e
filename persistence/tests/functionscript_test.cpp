/*
 * Exercises the function script element through its setters, indexed access, assignment and stored
 * form, and also covers the flag word and the print indent record. Expected bytes are built with
 * CMvpWriter; elements stored whole, class head included, go back through ReadElement, which
 * returns a newly read copy to compare. The last two tests run over a table of the rarely set
 * texts by index, emptying them singly or in turn.
 */
#include "persistence/functionscript.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "persistence/flags.h"
#include "persistence/printindent.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/log_capture.h"
#include "tests/support/mvp_writer.h"

namespace {
// Reads one owned element from the bytes and refuses a null reference. When `consumed` is given it
// receives the reader's position after the read, so a caller can compare it with the number of
// bytes written.
std::unique_ptr<CFunctionScript> ReadElement(const std::string& bytes, int64_t* consumed = nullptr)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    auto element = readOwned<CFunctionScript>(reader, ENullRef::Refused);
    if (consumed) *consumed = reader.getPosition();
    return element;
}
}  // namespace

TEST(FunctionScriptTest, OptionWordIsReadOnlyAboveStoredVersionOne)
{
    // The option word has bits 31, 2 and 0 set, so losing either end of the word would show.
    SElementFields fields{"f", "c", "t", "q", "int a", "bool", 0x80000005u};
    struct SCase {
        int16_t version;
        uint32_t expected;
    };
    // The boundary lies between 1 and 2: versions 0 and 1 must give options of 0 although the
    // fields hold a word, and from 2 on the word must come through.
    for (const SCase& c : {SCase{0, 0}, SCase{1, 0}, SCase{2, 0x80000005u}, SCase{3, 0x80000005u},
                           SCase{-1, 0x80000005u}}) {  // -1 is 65535 taken as unsigned
        CMvpWriter w;
        w.FunctionScript(1, fields, c.version);
        int64_t consumed = 0;
        auto element = ReadElement(w.Bytes(), &consumed);
        EXPECT_EQ(element->GetOptions(), c.expected) << c.version;
        // Checked for each version, because an element that read a word too many or left one
        // behind would put the reader out of step for whatever follows in a stream.
        EXPECT_EQ(consumed, static_cast<int64_t>(w.Size())) << c.version;
        EXPECT_EQ(element->GetParams(), "int a");
        EXPECT_EQ(element->GetReturntype(), "bool");
        EXPECT_EQ(element->GetCsqu(), "q");
    }
}

TEST(FunctionScriptTest, WritingGivesEmptyDeclarationsThenTheOptionWord)
{
    CFunctionScript element("f", "t");
    element.SetOptions(5);
    CMvpWriter w;
    element.SerWrite(w);
    // The element's own part comes after the plain rule fields, so the expectation starts with
    // those from the writer helper.
    const std::string rulePart = CMvpWriter().RuleFields("f", "", "t", "").Bytes();
    // Each empty declaration takes four zero bytes and the word 5 follows low byte first, 12 bytes
    // in all. The explicit length is needed because the literal starts with a zero byte, at which
    // a string built without it would end.
    EXPECT_EQ(w.Bytes(), rulePart + std::string("\0\0\0\0"
                                                "\0\0\0\0"
                                                "\x05\0\0\0",
                                                12));
    // Ties the field helper to the real writer: its version 2 layout must equal what SerWrite
    // gives, so the reading test above works on the true format.
    EXPECT_EQ(CMvpWriter().FunctionScriptFields({"f", "", "t", "", "", "", 5}, 2).Bytes(),
              w.Bytes());
}

TEST(FunctionScriptTest, EmptyDeclarationsStayAbsentThroughWriteAndRead)
{
    CFunctionScript element("f");
    element.SetParams("int a");
    // Setting an empty text over "int a" has to take the declaration away, not leave one present
    // with no text.
    element.SetParams("");
    EXPECT_FALSE(element.HasParams());
    EXPECT_EQ(element.GetParams(), "");
    element.SetReturntype("int");
    EXPECT_TRUE(element.HasReturntype());

    CMvpWriter w;
    // Object writes the class head that ReadElement needs, whereas SerWrite alone gives just the
    // fields.
    w.Object(&element);
    auto copy = ReadElement(w.Bytes());
    EXPECT_FALSE(copy->HasParams());
    EXPECT_TRUE(copy->HasReturntype());
    EXPECT_EQ(copy->GetString(4), "int");
    EXPECT_EQ(copy->GetString(5), "");
}

TEST(FunctionScriptTest, IndexedAccessReachesBothDeclarations)
{
    CFunctionScript element;
    // By index the return type (4) comes before the parameters (5), while SElementFields lists the
    // parameters first.
    element.SetString(4, "ret");
    element.SetString(5, "par");
    element.SetString(3, "csq");
    EXPECT_EQ(element.GetReturntype(), "ret");
    EXPECT_EQ(element.GetParams(), "par");
    EXPECT_EQ(element.GetCsqu(), "csq");
    EXPECT_EQ(element.GetStringCount(), 6);
    // Six strings make 0 to 5 the valid indices, so 6 is the first one refused.
    EXPECT_THROW(element.GetString(6), CWhatErrorInternal);
}

TEST(FunctionScriptTest, OptionBitsAndTheirLimit)
{
    CLogCapture log;
    CFunctionScript element;
    element.SetOption(31, true);
    EXPECT_EQ(element.GetOptions(), 0x80000000u);
    element.SetOptions(0xF);
    // 0xF is 1111 in binary; clearing bit 1 leaves 1101, which is 0xD, with bit 3 still set.
    element.SetOption(1, false);
    EXPECT_EQ(element.GetOptions(), 0xDu);
    EXPECT_TRUE(element.TestOption(3));
    EXPECT_FALSE(element.TestOption(1));
    // The exception is caught by hand because its text is checked too, which EXPECT_THROW cannot
    // do.
    try {
        element.SetOption(32, true);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "bitset");
    }
    // The refused call must not have touched the word.
    EXPECT_EQ(element.GetOptions(), 0xDu);
    EXPECT_THROW(element.TestOption(40), std::out_of_range);
    // One line comes from the refused SetOption and one from the refused TestOption; the accepted
    // calls before them log nothing.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[0].find("CFunctionScript::SetOption  bitset"), std::string::npos);
    element.ResetOptions();
    EXPECT_EQ(element.GetOptions(), 0u);
}

TEST(FunctionScriptTest, AssignmentCopiesDeclarationsAndOptions)
{
    CFunctionScript source("n", "t");
    source.SetParams("p");
    source.SetOptions(3);
    CFunctionScript target("x");
    target.SetReturntype("r");
    // The target has a return type and the source has none, so assignment must clear it instead of
    // merging the two elements.
    target = source;
    EXPECT_EQ(target.GetName(), "n");
    EXPECT_EQ(target.GetParams(), "p");
    EXPECT_FALSE(target.HasReturntype());
    EXPECT_EQ(target.GetOptions(), 3u);
}

TEST(FlagsTest, WordBitsSwapAndStoredForm)
{
    CFlags none;
    EXPECT_EQ(none.GetWord(), 0u);
    CFlags one(1);
    CFlags two(2);
    one.swap(two);
    EXPECT_EQ(one.GetWord(), 2u);
    EXPECT_EQ(two.GetWord(), 1u);
    // Bits run from 0 to 31. A refused bit throws before the word changes, so it is still 2
    // afterwards.
    EXPECT_THROW(one.SetBit(32, true), std::out_of_range);
    EXPECT_EQ(one.GetWord(), 2u);

    // The word is read whatever the stored version.
    CMvpWriter w;
    w.RefHead("CFlags", 1, 7).UInt(0xA5A5A5A5u);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    auto flags = readOwned<CFlags>(reader, ENullRef::Refused);
    EXPECT_EQ(flags->GetWord(), 0xA5A5A5A5u);
    EXPECT_TRUE(flags->TestBit(31));
    CMvpWriter back;
    flags->SerWrite(back);
    // SerWrite puts out the bare word; the class name and version belong to the head written
    // around it.
    EXPECT_EQ(back.Bytes(), CMvpWriter().UInt(0xA5A5A5A5u).Bytes());
}

TEST(PrintIndentTest, ConstructorArgumentsLandInTheirFields)
{
    // Three different values are passed, so two arguments landing in each other's fields would be
    // noticed.
    const SPrintIndent indent(0, ' ', 1);
    EXPECT_EQ(indent.m_fill, ' ');
    EXPECT_EQ(indent.m_indentation, 0);
    EXPECT_EQ(indent.m_step, 1);
}

// The comment, the consequence and the declarations are held apart and only
// when set: emptying one leaves the others, an element without them copied
// over one with them clears them, and the stored form keeps what is set.
TEST(FunctionScriptTest, EachRarelySetTextEmptiesAloneAndAssignmentOrReadingRestoresThem)
{
    // Pairs of string index and text for the comment, the consequence, the return type and the
    // parameters.
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {1, "comment"}, {3, "consequence"}, {4, "ret"}, {5, "int a"}};
    for (const auto& cleared : texts) {
        const int32_t emptied = cleared.first;
        SCOPED_TRACE(emptied);
        CFunctionScript element("n", "t");
        for (const auto& [index, text] : texts) element.SetString(index, text);
        element.SetString(emptied, "");
        // Only the emptied index may come back empty; for index 3, the texts at 1, 4 and 5 must
        // still be there.
        for (const auto& [index, text] : texts)
            EXPECT_EQ(element.GetString(index), index == emptied ? "" : text) << index;
        EXPECT_EQ(element.HasReturntype(), emptied != 4);
        EXPECT_EQ(element.HasParams(), emptied != 5);

        CMvpWriter w;
        w.Object(&element);
        auto read = ReadElement(w.Bytes());
        for (const auto& [index, text] : texts)
            EXPECT_EQ(read->GetString(index), element.GetString(index)) << index;

        // The assigned element has none of these texts, so the three left from before must vanish.
        element = CFunctionScript("m");
        for (const auto& [index, text] : texts) EXPECT_EQ(element.GetString(index), "") << index;
        EXPECT_FALSE(element.HasReturntype());
        EXPECT_FALSE(element.HasParams());
        // Now the target is the one without texts, which checks the opposite direction: assignment
        // has to bring them back from the copy that was read.
        element = *read;
        for (const auto& [index, text] : texts)
            EXPECT_EQ(element.GetString(index), read->GetString(index)) << index;
    }
}

// The rare texts share one record: emptying them one after another, in
// either order, leaves each of the rest as set until none is left, and a
// text set after that is held again on its own.
TEST(FunctionScriptTest, RareTextsEmptiedInTurnThenSetAgain)
{
    const std::vector<std::pair<int32_t, std::string>> texts = {
        {1, "comment"}, {3, "consequence"}, {4, "ret"}, {5, "int a"}};
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        CFunctionScript element("n", "t");
        for (const auto& [index, text] : texts) element.SetString(index, text);
        std::vector<std::pair<int32_t, std::string>> order = texts;
        // Reversing gives the order 5, 4, 3, 1, so a different text is the last to go.
        if (!forward) order.assign(texts.rbegin(), texts.rend());
        for (std::size_t done = 0; done < order.size(); ++done) {
            element.SetString(order[done].first, "");
            // After step `done`, the entries up to that position are empty and the later ones
            // intact: going forward, after the second step 1 and 3 are empty while 4 and 5 still
            // hold their texts.
            for (std::size_t i = 0; i < order.size(); ++i)
                EXPECT_EQ(element.GetString(order[i].first), i <= done ? "" : order[i].second)
                    << order[i].first;
        }
        EXPECT_FALSE(element.HasReturntype());
        EXPECT_FALSE(element.HasParams());
        // At this point no rare text is left, so this set starts from nothing.
        element.SetParams("long p");
        EXPECT_EQ(element.GetParams(), "long p");
        EXPECT_TRUE(element.HasParams());
        EXPECT_FALSE(element.HasReturntype());
        // The joined string is empty only if all three texts are.
        EXPECT_EQ(element.GetComment() + element.GetCsqu() + element.GetReturntype(), "");
        EXPECT_EQ(element.GetName() + element.GetText(), "nt");
    }
}
