/*
 * Checks how a CTestScript is read, written and created by its class name. The byte images come
 * from CMvpWriter, so reading is tested against fields written one by one, and writing against an
 * image built in the same way.
 */
#include "project/testscript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "persistence/classfactory.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"

namespace {
// Also reports the reader's position, so that a caller can tell an object read to its end from one
// that left bytes behind. The stream and the reader end with the call; the caller owns the object.
template <class T>
std::unique_ptr<T> ReadOne(const std::string& bytes, int64_t* consumed)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    auto object = readOwned<T>(reader, ENullRef::Refused);
    *consumed = reader.getPosition();
    return object;
}
}  // namespace

TEST(TestScriptTest, ReadsEveryStoredTextAndTheOptionWordOnlyAboveVersionOne)
{
    const SElementFields fields{"check", "a comment", "run it", "csqu", "int n", "bool", 6};
    struct SCase {
        int16_t version;
        uint32_t options;
    };
    // The stored fields name option word 6 in both cases, but version 1 does not hold it: the
    // script then reads 0, and 6 under version 2.
    for (const SCase& c : {SCase{1, 0}, SCase{2, 6}}) {
        CMvpWriter w;
        w.Element(CTestScript::kClassName, 1, fields, c.version);
        int64_t consumed = 0;
        auto script = ReadOne<CTestScript>(w.Bytes(), &consumed);
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(consumed, static_cast<int64_t>(w.Size())) << c.version;
        EXPECT_EQ(script->GetName(), "check");
        EXPECT_EQ(script->GetComment(), "a comment");
        EXPECT_EQ(script->GetText(), "run it");
        EXPECT_EQ(script->GetCsqu(), "csqu");
        EXPECT_EQ(script->GetParams(), "int n");
        EXPECT_EQ(script->GetReturntype(), "bool");
        EXPECT_EQ(script->GetOptions(), c.options) << c.version;
    }
}

TEST(TestScriptTest, WritesTheFunctionScriptFormUnderItsOwnName)
{
    CTestScript script;
    script.SetName("t");
    script.SetText("x");
    script.SetOptions(3);
    CMvpWriter w;
    w.Object(&script);
    CMvpWriter expected;
    // Id 1 is what a fresh writer gives its first object; the closing 2 is the class version.
    expected.Element("CTestScript", 1, {"t", "", "x", "", "", "", 3}, 2);
    EXPECT_EQ(w.Bytes(), expected.Bytes());
    EXPECT_EQ(script.GetClassVersion(), 2);
}

TEST(TestScriptTest, FactoryAnswersOnlyTheExactClassName)
{
    const auto made = dynamic::CreateObject("CTestScript");
    ASSERT_NE(made, nullptr);
    const auto* script = dynamic_cast<CTestScript*>(made.get());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetName(), "");
    EXPECT_EQ(script->GetOptions(), 0u);
    // Near misses in length and case, and the empty name, must yield a null pointer and not an
    // exception.
    for (const char* name : {"CTestScrip", "CTestScriptX", "ctestscript", "CTest", ""}) {
        EXPECT_EQ(dynamic::CreateObject(name), nullptr) << name;
    }
}
