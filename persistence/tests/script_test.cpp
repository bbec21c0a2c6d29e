/*
 * Checks named text elements: a script with name, comment and text, and a rule, which adds a
 * consequence. The tests build objects directly or from bytes laid out by CMvpWriter, write them
 * with SerWrite, read them back through a binary reader and compare both bytes and texts. The
 * stored order, name, comment, text, consequence, is also the index order of GetString and
 * SetString, but the constructors take the text before the comment. Further tests cover index
 * errors and their logging, assignment, and texts of many lengths.
 */
#include "persistence/rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/log_capture.h"
#include "tests/support/mvp_writer.h"

namespace {
// Marks each name that passes through its SetName, so a test can see whether indexed access uses
// the virtual setter or writes the field directly.
class CUpperName : public CRule {
public:
    void SetName(const std::string& name) override { CRule::SetName("<" + name + ">"); }
};

// The error-log lines' method names, in order.
std::vector<std::string> LoggedMethods(const std::vector<std::string>& lines)
{
    std::vector<std::string> methods;
    for (const std::string& line : lines) {
        // The method name stands between the first ": " and the next space. For "e: A::B text",
        // start is 3 and the space is at 7, which gives the four characters "A::B".
        const std::size_t start = line.find(": ") + 2;
        methods.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return methods;
}
}  // namespace

TEST(ScriptTest, RuleByteExampleReadsNameAndText)
{
    // Each text is a four-byte length, lowest byte first, followed by its bytes: 4+1 for "A", 4
    // for the empty comment, 4+1 for "x" and 4 for the empty consequence make 18. The length must
    // be passed, because a string built from the bare literal would end at the first zero byte.
    const std::string fields(
        "\x01\0\0\0"
        "A"
        "\0\0\0\0"
        "\x01\0\0\0"
        "x"
        "\0\0\0\0",
        18);
    EXPECT_EQ(CMvpWriter().RuleFields("A", "", "x", "").Bytes(), fields);

    CRule written("A", "x");
    CMvpWriter w;
    written.SerWrite(w);
    EXPECT_EQ(w.Bytes(), fields);

    // The reader needs a reference head with class, id and version before the fields; SerWrite
    // produces the fields alone.
    auto in = InputOf(CMvpWriter().RefHead("CRule", 1, 1).Raw(fields).Bytes());
    CSerReaderBinary reader(in);
    auto rule = readOwned<CRule>(reader, ENullRef::Refused);
    EXPECT_EQ(rule->GetName(), "A");
    EXPECT_EQ(rule->GetText(), "x");
    EXPECT_EQ(rule->GetComment(), "");
    EXPECT_EQ(rule->GetCsqu(), "");
    EXPECT_EQ(rule->GetStoredVersion(), 1);
}

TEST(ScriptTest, EmptyScriptIsTwelveZeroBytesAndRuleOfVersionZeroStillHasFourTexts)
{
    CMvpWriter w;
    CScript().SerWrite(w);
    // Three empty texts, each just a four-byte length of zero.
    EXPECT_EQ(w.Bytes(), std::string(12, '\0'));

    auto in = InputOf(CMvpWriter().RefHead("CRule", 1, 0).RuleFields("n", "c", "t", "q").Bytes());
    CSerReaderBinary reader(in);
    auto rule = readOwned<CRule>(reader, ENullRef::Refused);
    EXPECT_EQ(rule->GetCsqu(), "q");
    // Ending exactly at the stream's end shows that the fourth text is read whatever the stored
    // version says.
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(in.str().size()));
}

TEST(ScriptTest, ConstructorsPlaceTheirArguments)
{
    CScript script("n", "t", "c");
    EXPECT_EQ(script.GetText(), "t");
    EXPECT_EQ(script.GetComment(), "c");
    CRule rule("n", "t");
    EXPECT_EQ(rule.GetComment(), "");
    EXPECT_EQ(rule.GetCsqu(), "");
    CRule full("n", "t", "c", "q");
    // The index order differs from the constructor's: "n", "t", "c", "q" go in, and indices 0 to 3
    // give "nctq".
    EXPECT_EQ(full.GetString(0) + full.GetString(1) + full.GetString(2) + full.GetString(3),
              "nctq");
    EXPECT_EQ(script.GetStringCount(), 3);
    EXPECT_EQ(rule.GetStringCount(), 4);
}

TEST(ScriptTest, IndexOutsideTheClassRangeIsAnInternalError)
{
    struct SCase {
        const CScript* element;
        int32_t index;
    };
    CScript script("n");
    CRule rule("n");
    // For each class the first index past its end and -1. Index 3 is an error for a script but
    // valid for a rule, and the call through the base pointer must find the rule's own range.
    for (const SCase& c :
         {SCase{&script, 3}, SCase{&script, -1}, SCase{&rule, 4}, SCase{&rule, -1}}) {
        try {
            c.element->GetString(c.index);
            FAIL() << c.index;
        } catch (const CWhatErrorInternal& e) {
            EXPECT_STREQ(e.what(), "Internal error : Index out of range");
        }
    }
    EXPECT_THROW(rule.SetString(7, "z"), CWhatErrorInternal);
    // The failed SetString must not have changed any of the four texts.
    EXPECT_EQ(rule.GetName() + rule.GetComment() + rule.GetText() + rule.GetCsqu(), "n");
}

TEST(ScriptTest, RuleIndexErrorIsLoggedByScriptThenRule)
{
    CLogCapture log;
    CRule rule;
    EXPECT_THROW(rule.GetString(9), CWhatErrorInternal);
    // The rule passes an index that is not its own to the script, which raises. Both methods log
    // as the exception goes by, the inner one first.
    EXPECT_EQ(LoggedMethods(log.Lines()),
              (std::vector<std::string>{"CScript::GetString", "CRule::GetString"}));
}

TEST(ScriptTest, IndexedAccessGoesThroughOverriddenAccessors)
{
    CUpperName element;
    // Index 0 has to call the overridden SetName, hence the angle brackets; index 3 reaches the
    // rule's consequence, which this class leaves unchanged.
    element.SetString(0, "a");
    EXPECT_EQ(element.GetName(), "<a>");
    element.SetString(3, "q");
    EXPECT_EQ(element.GetCsqu(), "q");
}

TEST(ScriptTest, IsTextComparesBytesExactly)
{
    CScript script("n", "abc", "");
    EXPECT_TRUE(script.IsText("abc"));
    EXPECT_FALSE(script.IsText("abc "));
    EXPECT_FALSE(script.IsText("ABC"));
}

TEST(ScriptTest, AssignmentCopiesTextsButNotTheStoredVersion)
{
    CRule source("n", "t", "c", "q");
    source.SetStoredVersion(1);
    CRule target;
    target = source;
    EXPECT_EQ(target.GetCsqu(), "q");
    // The stored version belongs to the object that was read, so the target keeps its own, here
    // the initial 0.
    EXPECT_EQ(target.GetStoredVersion(), 0);
    // Assigning an object to itself must not release the texts before they are copied.
    target = target;
    EXPECT_EQ(target.GetName(), "n");
}

// Names and texts are kept in a word, inside it when short; each length
// around that limit, long ones and zero bytes must come back as given, also
// through storing and reading and through assignment.
TEST(ScriptTest, TextsOfEveryLengthComeBackWholeFromEveryPath)
{
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 17; ++length) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i);
        texts.push_back(text);
    }
    texts.emplace_back(std::string("a\0b", 3));
    texts.emplace_back(std::string("\0\0\0\0\0\0\0\0\0", 9));
    texts.emplace_back(std::string(5000, 'x'));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        // One byte longer than text. Exchanging the two below makes name and text grow or shrink
        // across the in-word limit, whichever length that is.
        const std::string other = text + "!";
        CScript script(other, text, "c");
        EXPECT_EQ(script.GetName(), other);
        EXPECT_EQ(script.GetText(), text);
        EXPECT_TRUE(script.IsText(text));
        EXPECT_FALSE(script.IsText(other));
        script.SetName(text);
        script.SetText(other);
        EXPECT_EQ(script.GetName(), text);
        EXPECT_EQ(script.GetText(), other);
        EXPECT_EQ(std::string(script.StoredNameView()), text);
        // StoredName is read as a C string and so ends at the first zero byte, unlike
        // StoredNameView. Without a zero byte find gives npos and substr keeps the whole text.
        EXPECT_EQ(std::string(script.StoredName()), text.substr(0, text.find('\0')));

        // A name set from its own copy, and a text made empty again.
        script.SetName(script.GetName());
        EXPECT_EQ(script.GetName(), text);

        CMvpWriter w;
        script.SerWrite(w);
        // The rule's fields without its last, an empty consequence (four bytes).
        const std::string rule = CMvpWriter().RuleFields(text, "c", other, "").Bytes();
        EXPECT_EQ(w.Bytes(), rule.substr(0, rule.size() - 4));
        auto in = InputOf(CMvpWriter().RefHead("CScript", 1, 0).Raw(w.Bytes()).Bytes());
        CSerReaderBinary reader(in);
        auto read = readOwned<CScript>(reader, ENullRef::Refused);
        EXPECT_EQ(read->GetName(), text);
        EXPECT_EQ(read->GetComment(), "c");
        EXPECT_EQ(read->GetText(), other);

        CScript copy;
        copy = *read;
        read->SetText("");
        // Emptying the source after the assignment shows that the copy holds its own text.
        EXPECT_EQ(copy.GetText(), other);
        EXPECT_EQ(read->GetText(), "");
        EXPECT_EQ(copy.GetName(), text);
    }
}
