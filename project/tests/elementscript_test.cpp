/*
 * Checks how a script element is stored, flagged, reset and created by name, with no interpreter
 * at work. ReadElement turns a written record back into an owned element and tells how many bytes
 * that took, so a test can see that nothing of the record is left over. The writing test goes the
 * other way and compares the bytes with a record put together from single fields. The remaining
 * tests work on elements in memory.
 */
#include "project/elementscript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "persistence/classfactory.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"

namespace {
std::unique_ptr<CElementScript> ReadElement(const std::string& bytes, int64_t* consumed)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    auto element = readOwned<CElementScript>(reader, ENullRef::Refused);
    *consumed = reader.getPosition();
    return element;
}
}  // namespace

TEST(ElementScriptTest, ReadsTheFunctionScriptFormByStoredVersion)
{
    const SElementFields fields{"add", "adds", "return a + 1;", "", "int a", "int", 0x6};
    struct SCase {
        int16_t version;
        uint32_t options;
        bool funTable;
    };
    // Both records are given options 0x6. Version 1 comes back with 0 and version 2 with 0x6,
    // which has bit 2 set and so makes a function table.
    for (const SCase& c : {SCase{1, 0, false}, SCase{2, 0x6, true}}) {
        CMvpWriter w;
        w.Element(CElementScript::kClassName, 1, fields, c.version);
        int64_t consumed = 0;
        auto element = ReadElement(w.Bytes(), &consumed);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(consumed, static_cast<int64_t>(w.Size())) << c.version;
        EXPECT_EQ(element->GetName(), "add");
        EXPECT_EQ(element->GetComment(), "adds");
        EXPECT_EQ(element->GetText(), "return a + 1;");
        EXPECT_EQ(element->GetParams(), "int a");
        EXPECT_EQ(element->CFunctionScript::GetReturntype(), "int");
        EXPECT_EQ(element->GetOptions(), c.options) << c.version;
        EXPECT_EQ(element->IsFunTable(), c.funTable) << c.version;
    }
}

TEST(ElementScriptTest, WritesTheFunctionScriptFormUnderItsOwnName)
{
    CElementScript element;
    element.SetName("v");
    element.SetText("1");
    element.SetReturntype("int");
    element.SetOptions(2);
    CMvpWriter w;
    w.Object(&element);
    CMvpWriter expected;
    // The expected record has class version 2, the one that keeps the option word; the comment
    // that was not set is written as an empty string.
    expected.Element("CElementScript", 1, {"v", "", "1", "", "", "int", 2}, 2);
    EXPECT_EQ(w.Bytes(), expected.Bytes());
}

TEST(ElementScriptTest, OptionBitTwoAloneMakesAFunctionTable)
{
    struct SCase {
        uint32_t options;
        bool funTable;
    };
    // The last case sets each bit except bit 2, so a test for "any option set" would fail on it.
    for (const SCase& c : {SCase{0, false}, SCase{1u << 1, false}, SCase{1u << 2, true},
                           SCase{(1u << 1) | (1u << 2), true}, SCase{~(1u << 2), false}}) {
        CElementScript element;
        element.SetOptions(c.options);
        EXPECT_EQ(element.IsFunTable(), c.funTable) << c.options;
    }
}

TEST(ElementScriptTest, WithoutCodeNothingIsDeclaredAndResetKeepsItThatWay)
{
    CElementScript element;
    element.SetText("  {- return 1; -}");
    element.SetParams("int a");
    element.SetReturntype("int");
    // The second round runs after a Reset and must give the same answers as the untouched element.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(element.HasParameterDecl(true)) << round;
        EXPECT_FALSE(element.HasParameterDecl(false)) << round;
        EXPECT_EQ(element.GetInterpreterCodeStart(), 0) << round;
        EXPECT_EQ(element.GetReturntype(), 0) << round;  // no machine yet
        element.Reset();
    }
    // Reset keeps the stored texts.
    EXPECT_EQ(element.GetText(), "  {- return 1; -}");
    EXPECT_EQ(element.GetParams(), "int a");
}

TEST(ElementScriptTest, FactoryAnswersOnlyTheExactClassName)
{
    const auto made = dynamic::CreateObject("CElementScript");
    const auto* element = dynamic_cast<CElementScript*>(made.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetName(), "");
    EXPECT_EQ(element->GetOptions(), 0u);
    // One letter short, one too many, wrong case and empty: a prefix match or a comparison without
    // case would let one of them through.
    for (const char* name : {"CElementScrip", "CElementScriptX", "celementscript", ""}) {
        EXPECT_EQ(dynamic::CreateObject(name), nullptr) << name;
    }
}
