/*
 * Checks the message classes that serve both as exceptions and as stored records: how much text
 * they keep, which kind each class reports, and what survives throwing, catching and copying.
 * Texts and labels are cut to 255 characters, and the kind is stored as data, so it is still right
 * after a subclass has been copied into a plain message.
 */
#include "runtime/message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace morva;

namespace {

const std::string k255(255, 'a');
// The letter changes exactly at the limit, so a cut that comes one character late would show a
// 'c'.
const std::string k300 = std::string(255, 'b') + std::string(45, 'c');

}  // namespace

TEST(MessageTest, TextIsKeptUpTo255CharactersAndTerminated)
{
    // The rows sit on both sides of the limit: 255 characters stay whole, 256 lose one. The last
    // row needs its explicit length 5 to get the zero character into the string; read back as a C
    // string, the text ends there.
    struct Row {
        std::string text;
        std::string kept;
    } rows[] = {
        {"", ""},
        {"hello", "hello"},
        {k255, k255},
        {k255 + "x", k255},
        {k300, std::string(255, 'b')},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const Row& row : rows) {
        CMV_Message message(row.text, EMessageKind::Message);
        EXPECT_EQ(std::string(message.GetText()), row.kept) << row.text.size();
    }
}

TEST(MessageTest, DefaultsAndNames)
{
    CMV_Message plain("m", EMessageKind::Message);
    // A message without names answers with readable placeholders instead of null, so callers can
    // print the result directly.
    EXPECT_STREQ(plain.GetSymbolName(), "unknown symbol");
    EXPECT_STREQ(plain.GetProductionName(), "unknown production");
    EXPECT_EQ(plain.m_code, 0);
    EXPECT_EQ(plain.GetStartPos(), 0);
    EXPECT_EQ(plain.GetEndPos(), 0);

    plain.SetSymbolName("IDENT");
    plain.SetProductionName("Rule");
    plain.SetEndPos(9);
    EXPECT_STREQ(plain.GetSymbolName(), "IDENT");
    EXPECT_STREQ(plain.GetProductionName(), "Rule");
    EXPECT_EQ(plain.GetEndPos(), 9);
}

TEST(MessageTest, EachClassSetsItsKind)
{
    EXPECT_EQ(CMV_Warning("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::Warning);
    EXPECT_EQ(CMV_Error("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::Error);
    EXPECT_EQ(CMV_ParseError("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::ParseError);
    // The more specific parse errors share one kind, so GetKind cannot tell them apart; that takes
    // the C++ type.
    EXPECT_EQ(CMV_ErrorExpected("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(CMV_ErrorUnexpected("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(CMV_ErrorStandstill("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(CMV_ErrorIncomplete("t", 1, 2, "p", "s", 0).GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(CMV_SemError("t", 3).GetKind(), EMessageKind::SemError);
    EXPECT_EQ(CMV_NodeError("t", std::string("n"), 0).GetKind(), EMessageKind::SemError);
}

TEST(MessageTest, ExitAnswersItsTextAsSymbolName)
{
    CMV_Exit ok("done", true);
    // The text is fixed; the caller's own words come back through GetSymbolName, and the flag
    // selects the kind.
    EXPECT_STREQ(ok.GetText(), "exit");
    EXPECT_EQ(ok.GetKind(), EMessageKind::ExitOk);
    EXPECT_STREQ(ok.GetSymbolName(), "done");
    EXPECT_TRUE(ok.GetSuccess());

    CMV_Exit failed("bad", false, 4, 5, "p", "s", 7);
    EXPECT_EQ(failed.GetKind(), EMessageKind::ExitFailed);
    // The symbol argument "s" is not what comes back here: the first argument takes that place in
    // the long constructor too.
    EXPECT_STREQ(failed.GetSymbolName(), "bad");
    EXPECT_STREQ(failed.GetProductionName(), "p");
    EXPECT_EQ(failed.m_code, 7);
    EXPECT_EQ(failed.GetStartPos(), 4);
}

TEST(MessageTest, ThrownByValueAndRecordedCopyKeepsEverything)
{
    std::vector<CMV_Message> recorded;
    try {
        throw CMV_ErrorExpected(k300, 3, 8, "Rule", "IDENT", 0);
    } catch (const CMV_ParseError& error) {
        // The vector holds plain messages, so just the base part is copied. Kind, names, positions
        // and code must therefore all live in the base.
        recorded.push_back(error);  // the subclass is cut off
    }
    ASSERT_EQ(recorded.size(), 1u);
    const CMV_Message& copy = recorded[0];
    EXPECT_EQ(copy.GetKind(), EMessageKind::ParseError);
    EXPECT_EQ(std::string(copy.GetText()), std::string(255, 'b'));
    EXPECT_STREQ(copy.GetProductionName(), "Rule");
    EXPECT_STREQ(copy.GetSymbolName(), "IDENT");
    EXPECT_EQ(copy.GetStartPos(), 3);
    EXPECT_EQ(copy.GetEndPos(), 8);
    EXPECT_EQ(copy.m_code, 0);
}

TEST(MessageTest, StandardHandlerDoesNotCatchAMessage)
{
    bool standard = false;
    bool message = false;
    try {
        // The inner handler gets the first chance. The message passes it because it does not
        // convert to std::exception, so code that catches just standard exceptions lets messages
        // through.
        try {
            throw CMV_ParseError("p", 0, 0, nullptr, nullptr, 0);
        } catch (const std::exception&) {
            standard = true;
        }
    } catch (const CMV_Message&) {
        message = true;
    }
    EXPECT_FALSE(standard);
    EXPECT_TRUE(message);
}

TEST(MessageTest, NodeErrorCopyKeepsLabelAndCode)
{
    const CMV_NodeError original("cannot change", std::string(300, 'L'), 42);
    try {
        throw CMV_NodeError(original);
    } catch (const CMV_SemError& caught) {
        // Catching by reference keeps the whole object, so the cast back to the node error
        // succeeds; on a wrong type it would throw std::bad_cast.
        const auto& node = dynamic_cast<const CMV_NodeError&>(caught);
        EXPECT_EQ(std::string(node.GetNodeLabel()), std::string(255, 'L'));
        EXPECT_STREQ(node.GetText(), "cannot change");
        EXPECT_EQ(node.m_code, 42);
    }
}

TEST(MessageTest, WideNodeLabelIsNarrowedToWindows1252)
{
    // Four cases in one label: 'a' is unchanged, U+00E9 keeps its value as one byte, the euro sign
    // U+20AC becomes 0x80, and U+4E2D, which the code page lacks, becomes '?'.
    const CMV_NodeError error("t", std::wstring(L"a\u00e9\u20ac\u4e2d"), 0);
    EXPECT_EQ(std::string(error.GetNodeLabel()), std::string("a\xE9\x80?"));
}
