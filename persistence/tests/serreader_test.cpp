/*
 * Tests the reader that turns a binary stream back into numbers, strings, objects and maps.
 * Streams are composed with CMvpWriter, read through CSerReaderBinary, and judged by the values,
 * the position reached or the CObjectEx code raised. An object reference starts with a flag, class
 * name, id and version; a repeated id yields the object already read. Objects from readObject stay
 * with the reader, whereas readOwned, readContainer and the pointer operator hand them to the
 * caller, who must free raw pointers. The later tests turn to malformed, too deeply nested, cut
 * and damaged streams.
 */
#include "persistence/serreader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include "persistence/appldatabase.h"
#include "persistence/classfactory.h"
#include "persistence/functionscript.h"
#include "persistence/optionsproject.h"
#include "persistence/rule.h"
#include "persistence/serreaderbinary.h"
#include "persistence/versioninfo.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/small_stack.h"

namespace {

using ECode = CObjectEx::ECode;

// Test-only persisted class: keeps a borrowed pointer to whatever object its
// one field refers to, as a raw `readObject` does.
class CBorrowingHolder : public CSerObject {
public:
    // The name written in reference heads; it has to match what the factory below registers, or
    // the reader cannot create the class.
    static constexpr char kClassName[] = "CTestBorrowingHolder";
    void SerRead(CSerReader& reader) override { m_borrowed = reader.readObject(); }
    const char* GetClassName() const override { return kClassName; }
    int16_t GetClassVersion() const override { return 0; }
    // Not deleted here: the reader owns the object, so the pointer is valid only while the reader
    // lives. It may point to the holder itself.
    CSerObject* m_borrowed = nullptr;
};
// Makes the class known by name before the tests run; without it readObject would raise
// CannotCreate for it.
const dynamic::CFactory<CBorrowingHolder> g_holderFactory;

// Runs `read` on a reader over `bytes`; answers the code it raised (or Ok).
ECode CodeOf(const std::string& bytes, const std::function<void(CSerReader&)>& read)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    try {
        read(reader);
    } catch (const CObjectEx& e) {
        // Only persistence exceptions become a code. Any other exception leaves this function and
        // fails the test that called it.
        return e.GetCode();
    }
    return ECode::Ok;
}

// For maps of raw pointers that own their objects. They must be freed after the reader has handed
// them over, and each object may stand in the map once only.
template <class Map>
void DeleteValues(Map& map)
{
    for (auto& entry : map) delete entry.second;
    map.clear();
}

// A stream shaped like the start of a project file: the header, a map of
// elements and the project options.
std::string ProjectLikeStream()
{
    CMvpWriter w;
    w.Header("DB", SVersionRecord::Of(1, 7, 5));
    w.MapCount(2);
    // Each object takes a new id; a repeated one would be read as a reference to the earlier
    // object. The second script is stored with another version on purpose, and the options contain
    // an empty stack size, so that the version and repair branches run too.
    w.String("f").FunctionScript(w.NewId(), {"f", "c", "t", "q", "int a", "bool", 5});
    w.String("g").FunctionScript(w.NewId(), {"g", "", "x", "", "", "", 0}, /*version=*/1);
    w.OptionStore(w.NewId(), COptionsProject::kClassName, "ProjectOptions",
                  {{"ProjectOptions", {{"MaxStackSize", "", ""}, {"CaseSensitive", "0", "c"}}},
                   {"Other", {{"k", "v", ""}}}});
    return w.Bytes();
}

// Reads a project-like stream as the project database would; answers the code
// it raised (or Ok). Everything read is freed either way.
ECode ReadProjectLike(const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    CApplDatabase database;
    // Declared outside the try block, so that whatever entries were put in before a failure can
    // still be deleted below.
    std::map<std::string, CFunctionScript*> elements;
    ECode code = ECode::Ok;
    try {
        database.SerRead(reader);
        readContainer(reader, elements);
        // The result is not kept; the temporary owner frees it at once, since only success or
        // failure matters here.
        readOwned<COptionsProject>(reader, ENullRef::Refused);
    } catch (const CObjectEx& e) {
        code = e.GetCode();
    }
    DeleteValues(elements);
    return code;
}

}  // namespace

TEST(SerReaderTest, PrimitivesDecodeLittleEndianWithFixedWidths)
{
    CMvpWriter w;
    // Short(-2) and UShort(0xFFFE) produce the same two bytes and differ only in how they are
    // read. "Long" means four bytes here, also on platforms where the C++ type has eight.
    w.Byte('A').Byte(0xE9).Short(-2).UShort(0xFFFE).Int(-1).UInt(0x01020304).Int(-123456);
    w.UInt(4000000000u).Float(1.5f).Double(-2.25).Byte(0).Byte(1).Byte(2);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    EXPECT_EQ(reader.readChar(), 'A');
    EXPECT_EQ(reader.readUChar(), 0xE9);
    EXPECT_EQ(reader.readShort(), -2);
    EXPECT_EQ(reader.readUShort(), 0xFFFE);
    EXPECT_EQ(reader.readLong(), -1);
    EXPECT_EQ(reader.readULong(), 0x01020304u);
    EXPECT_EQ(reader.readInt(), -123456);
    EXPECT_EQ(reader.readUInt(), 4000000000u);
    EXPECT_EQ(reader.readFloat(), 1.5f);
    EXPECT_EQ(reader.readDouble(), -2.25);
    EXPECT_FALSE(reader.readBool());
    EXPECT_TRUE(reader.readBool());
    EXPECT_TRUE(reader.readBool());  // any byte other than 0 is true
    // The widths add up to 37 bytes; a read of the wrong width would shift the following values as
    // well as this position.
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
}

TEST(SerReaderTest, PointerReadsSkipFourBytesAndCommentReadsNothing)
{
    CMvpWriter w;
    w.UInt(7).UInt(8);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    EXPECT_STREQ(reader.readComment(), "");
    EXPECT_EQ(reader.getPosition(), 0);
    // The stored pointer values 7 and 8 mean nothing after loading, so they are skipped and an
    // empty text is returned instead of null.
    EXPECT_STREQ(reader.readCharPtr(), "");
    EXPECT_EQ(reader.readUCharPtr()[0], 0);
    EXPECT_EQ(reader.getPosition(), 8);
}

TEST(SerReaderTest, StringsKeepTheirBytesUpToTheLimit)
{
    const std::string withZero("a\0b", 3);
    // The limit itself is still allowed; the next test starts one above it.
    const std::string longest(kMaxStringLength, 'x');
    CMvpWriter w;
    w.String("").String(withZero).String(longest);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    EXPECT_EQ(reader.readString(), "");
    EXPECT_EQ(reader.getPosition(), 4);
    EXPECT_EQ(reader.readString(), withZero);
    EXPECT_EQ(reader.readString(), longest);
}

TEST(SerReaderTest, OverLongStringIsCodeThreeAfterOnlyItsLength)
{
    // The first length just beyond the limit and the largest possible. Read as signed, the second
    // would be -1 and could pass a simple comparison.
    for (uint32_t length : {kMaxStringLength + 1, UINT32_MAX}) {
        CMvpWriter w;
        w.StringLength(length).Raw("abc");
        auto in = InputOf(w.Bytes());
        CSerReaderBinary reader(in);
        try {
            reader.readString();
            FAIL() << "no exception for " << length;
        } catch (const CObjectEx& e) {
            EXPECT_EQ(e.GetCode(), ECode::StringTooLong);
            EXPECT_STREQ(e.what(), "string size exceeds maximum size");
            EXPECT_EQ(e.GetMessage(), "");
        }
        // Just the four length bytes are consumed: the refusal comes before any text is read or
        // memory is taken for it.
        EXPECT_EQ(reader.getPosition(), 4);
    }
}

TEST(SerReaderTest, EveryShortReadIsFileCorrupt)
{
    struct SCase {
        const char* what;
        std::string bytes;
        std::function<void(CSerReader&)> read;
    };
    // Each case ends the stream at a different place: before a value, inside one, inside a
    // string's length or inside its text. Where the bytes include a zero, the string is built with
    // an explicit size.
    const SCase cases[] = {
        {"char at end", "", [](CSerReader& r) { r.readChar(); }},
        {"short of 1 byte", "\x01", [](CSerReader& r) { r.readShort(); }},
        {"long of 3 bytes", "\x01\x02\x03", [](CSerReader& r) { r.readLong(); }},
        {"double of 7 bytes", std::string(7, '\0'), [](CSerReader& r) { r.readDouble(); }},
        {"bool at end", "", [](CSerReader& r) { r.readBool(); }},
        {"string cut in its bytes", CMvpWriter().StringLength(5).Raw("ab").Bytes(),
         [](CSerReader& r) { r.readString(); }},
        {"string cut in its length", std::string("\x05\x00", 2),
         [](CSerReader& r) { r.readString(); }},
        {"pointer of 2 bytes", "\x01\x02", [](CSerReader& r) { r.readCharPtr(); }},
        {"read after the end was met", "\x01",
         [](CSerReader& r) {
             // The first failure is swallowed to see the reader's state after it: a further read
             // must report the same code and not return a stale value.
             try {
                 r.readLong();
             } catch (const CObjectEx&) {
             }
             r.readChar();
         }},
    };
    for (const SCase& c : cases) EXPECT_EQ(CodeOf(c.bytes, c.read), ECode::FileCorrupt) << c.what;
}

TEST(SerReaderTest, FailedStreamIsFileError)
{
    auto in = InputOf("\x01\x02\x03\x04");
    // A bad stream is a device failure, not a short file, and must be told apart from FileCorrupt
    // although the bytes are there.
    in.setstate(std::ios::badbit);
    CSerReaderBinary reader(in);
    try {
        reader.readLong();
        FAIL() << "no exception";
    } catch (const CObjectEx& e) {
        EXPECT_EQ(e.GetCode(), ECode::FileError);
        EXPECT_STREQ(e.what(), "file error");
    }
    // The stream reports no position once it has failed, which comes through as -1.
    EXPECT_EQ(reader.getPosition(), -1);
}

TEST(SerReaderTest, NullReferenceConsumesOneByteAndAnyOtherFlagIsPresent)
{
    CMvpWriter w;
    // A null reference is a single zero byte with no head behind it. The second reference has the
    // flag 2, which must count as present just like 1.
    w.Null().RefHead("CRule", 4, 1, /*present=*/2).RuleFields("A", "", "x", "");
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    EXPECT_EQ(reader.readObject(), nullptr);
    EXPECT_EQ(reader.getPosition(), 1);
    auto* rule = dynamic_cast<CRule*>(reader.readObject());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetName(), "A");
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
}

TEST(SerReaderTest, RepeatedIdYieldsTheFirstObjectAndReadsOnlyTheHead)
{
    CMvpWriter w;
    w.Rule(7, "A", "", "x");
    const std::size_t afterFirst = w.Size();
    // The head of a repeat is read in full but only its id is used. No fields follow, and trying
    // to read some would run past the end.
    w.RefHead("CSomethingElse", 7, 3);  // class name and version of a repeat are not compared
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    CSerObject* first = reader.readObject();
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(afterFirst));
    EXPECT_EQ(reader.readObject(), first);
    EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
}

TEST(SerReaderTest, ObjectReferringToItsOwnIdBorrowsItself)
{
    CMvpWriter w;
    // The holder must be known under id 3 before its fields are read, for the inner reference with
    // that id to find it. Registering it afterwards would make the reader create a CRule and look
    // for fields that are not there.
    w.RefHead(CBorrowingHolder::kClassName, 3, 0).RefHead("CRule", 3, 1);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    auto* holder = dynamic_cast<CBorrowingHolder*>(reader.readObject());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->m_borrowed, holder);
}

TEST(SerReaderTest, VersionMismatchIsRecordedAndTheObjectReadAllTheSame)
{
    CMvpWriter w;
    w.RefHead("CRule", 1, 0).RuleFields("A", "c", "t", "q");
    w.RefHead("CScript", 2, 5).ScriptFields("B", "", "");
    w.Rule(3, "C");  // its own version: nothing recorded
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    EXPECT_EQ(reader.GetWrongVersion(), 0);
    auto* rule = dynamic_cast<CRule*>(reader.readObject());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetCsqu(), "q");
    EXPECT_EQ(rule->GetStoredVersion(), 0);
    // 0 is both the initial value and the stored version of this mismatch, so the class name is
    // what tells that something was recorded.
    EXPECT_EQ(reader.GetWrongVersion(), 0);
    EXPECT_EQ(reader.GetWrongClassName(), "CRule");
    reader.readObject();
    reader.readObject();
    // The latest mismatch replaces the earlier one, and the matching rule read after it does not
    // reset the record.
    EXPECT_EQ(reader.GetWrongVersion(), 5);
    EXPECT_EQ(reader.GetWrongClassName(), "CScript");
}

TEST(SerReaderTest, UnknownClassIsCodeTwoDirectlyAndCodeNineInsideAnotherObject)
{
    std::map<std::string, CRule*> map;
    CMvpWriter direct;
    // Created directly by the map reading, the unknown class keeps its own code and its name in
    // the message.
    direct.MapCount(1).String("k").RefHead("CNope", 1, 0);
    auto in = InputOf(direct.Bytes());
    CSerReaderBinary reader(in);
    try {
        readContainer(reader, map);
        FAIL() << "no exception";
    } catch (const CObjectEx& e) {
        EXPECT_EQ(e.GetCode(), ECode::CannotCreate);
        EXPECT_STREQ(e.what(), "cannot create dynamically");
        EXPECT_EQ(e.GetMessage(), "Type: CNope");
    }

    CMvpWriter nested;
    nested.MapCount(1)
        .String("k")
        .RefHead("CApplDatabase", 1, 0)
        .String("db")
        .RefHead("CNope", 2, 0);
    // Here the unknown class is met while the database reads its fields, and the outer object
    // turns the error into SerializeError. FileCorrupt is not changed in this way, as the nesting
    // tests show.
    EXPECT_EQ(CodeOf(nested.Bytes(), [&](CSerReader& r) { readContainer(r, map); }),
              ECode::SerializeError);
    EXPECT_TRUE(map.empty());
}

TEST(SerReaderTest, ClassNameWithAZeroByteNamesNoClass)
{
    CMvpWriter w;
    // The view has seven characters including the zero byte. The whole name is compared; cut at
    // the zero it would be "CRule" and would be found.
    w.RefHead(std::string_view("CRule\0x", 7), 1, 1).RuleFields("", "", "", "");
    EXPECT_EQ(CodeOf(w.Bytes(), [](CSerReader& r) { r.readObject(); }), ECode::CannotCreate);
}

TEST(SerReaderTest, MapKeepsTheFirstValueOfARepeatedKeyAndFreesTheOther)
{
    CMvpWriter w;
    w.MapCount(3).String("b").Rule(1, "first").String("a").Rule(2, "other");
    // The repeated key's object must be read to its end to keep the stream in step, and then
    // freed, because the map has no place for it.
    w.String("b").Rule(3, "second");
    auto in = InputOf(w.Bytes());
    std::map<std::string, CRule*> map;
    {
        CSerReaderBinary reader(in);
        readContainer(reader, map);
        EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
    }
    // The reader is gone by now, so the names below are read from objects that belong to the map.
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map["b"]->GetName(), "first");
    EXPECT_EQ(map["a"]->GetName(), "other");
    DeleteValues(map);
}

TEST(SerReaderTest, MapKeepsTheFirstValueOfEachKeyInAnyOrderOfTheStream)
{
    // Keys in the stream's order; each value is named after its place there.
    struct SCase {
        const char* name;
        std::vector<std::string> keys;
        std::map<std::string, std::string> kept;  // key -> the value it keeps
    };
    // In the last case "b" goes between "a" and "c", then the second "c", at place 3, meets the
    // one from place 1 and is dropped. The orders matter because a fast way of appending at the
    // end would work for sorted keys and must not be used for the others.
    const SCase cases[] = {
        {"in key order", {"a", "b", "c"}, {{"a", "0"}, {"b", "1"}, {"c", "2"}}},
        {"against key order", {"c", "b", "a"}, {{"a", "2"}, {"b", "1"}, {"c", "0"}}},
        {"the last key again", {"a", "b", "b"}, {{"a", "0"}, {"b", "1"}}},
        {"an earlier key again", {"a", "b", "a", "c"}, {{"a", "0"}, {"b", "1"}, {"c", "3"}}},
        {"a key between two read", {"a", "c", "b", "c"}, {{"a", "0"}, {"b", "2"}, {"c", "1"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMvpWriter w;
        w.MapCount(static_cast<int32_t>(c.keys.size()));
        for (std::size_t place = 0; place < c.keys.size(); ++place)
            w.String(c.keys[place]).Rule(static_cast<int32_t>(place + 1), std::to_string(place));
        auto in = InputOf(w.Bytes());
        std::map<std::string, CRule*> map;
        {
            CSerReaderBinary reader(in);
            readContainer(reader, map);
            EXPECT_EQ(reader.getPosition(), static_cast<int64_t>(w.Size()));
        }
        std::map<std::string, std::string> kept;
        for (const auto& [key, rule] : map) kept[key] = rule->GetName();
        EXPECT_EQ(kept, c.kept);
        DeleteValues(map);
    }
}

TEST(SerReaderTest, MapWithCountZeroConsumesFourBytes)
{
    CMvpWriter w;
    // The extra byte must stay unread; it would be used up if an entry were attempted.
    w.MapCount(0).Byte(9);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    std::map<std::string, CScript*> map;
    readContainer(reader, map);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(reader.getPosition(), 4);
}

TEST(SerReaderTest, MapTakesObjectsOfDerivedClasses)
{
    CMvpWriter w;
    w.MapCount(2).String("s").Script(1, "S").String("r").Rule(2, "R");
    auto in = InputOf(w.Bytes());
    std::map<std::string, CScript*> map;
    {
        CSerReaderBinary reader(in);
        readContainer(reader, map);
    }
    ASSERT_EQ(map.size(), 2u);
    // The map asks for CScript but the object keeps its real class: the check accepts derived
    // classes and does not compare names.
    EXPECT_STREQ(map["r"]->GetClassName(), "CRule");
    DeleteValues(map);
}

// Every malformed map is "file corrupt"; whatever was read is freed (the
// sanitizer's leak check and double-free check watch this).
TEST(SerReaderTest, MalformedMapsAreFileCorruptAndLeakNothing)
{
    struct SCase {
        const char* what;
        CMvpWriter stream;
    };
    std::vector<SCase> cases;
    cases.push_back({"negative count", CMvpWriter().MapCount(-1)});
    cases.push_back({"null value", CMvpWriter().MapCount(1).String("a").Null()});
    // The second entry fails after the first was read, so an object already accepted has to be
    // freed as well.
    cases.push_back({"wrong class",
                     CMvpWriter().MapCount(2).String("a").Rule(1, "A").String("b").Script(2, "B")});
    // The second reference yields the object already given to "a". Accepting it would put one
    // object under two owners and free it twice.
    cases.push_back(
        {"one id in two entries",
         CMvpWriter().MapCount(2).String("a").Rule(1, "A").String("b").RefHead("CRule", 1, 1)});
    cases.push_back(
        {"count beyond the entries", CMvpWriter().MapCount(3).String("a").Rule(1, "A")});
    // The count is far beyond the data; reading must fail at the end of the stream, not while
    // making room for that many entries.
    cases.push_back(
        {"largest count, one entry", CMvpWriter().MapCount(INT32_MAX).String("a").Rule(1, "A")});
    cases.push_back({"value cut in its fields", CMvpWriter()
                                                    .MapCount(2)
                                                    .String("a")
                                                    .Rule(1, "A")
                                                    .String("b")
                                                    .RefHead("CRule", 2, 1)
                                                    .String("B")});
    for (SCase& c : cases) {
        std::map<std::string, CRule*> map;
        EXPECT_EQ(CodeOf(c.stream.Bytes(), [&](CSerReader& r) { readContainer(r, map); }),
                  ECode::FileCorrupt)
            << c.what;
        // Frees whatever entries the map may still hold after the failure, so that a leak report
        // points at the reader.
        DeleteValues(map);
    }
}

TEST(SerReaderTest, AdoptingAnObjectFromInsideItsOwnFieldsIsFileCorrupt)
{
    // A database read as an object whose version record is the database itself.
    CMvpWriter w;
    // The inner head repeats id 1, so it yields the database that is still being read. Taking it
    // as the version record would make the database own itself.
    w.RefHead("CApplDatabase", 1, 0).String("db").RefHead("CVersionInfo", 1, 0);
    EXPECT_EQ(
        CodeOf(w.Bytes(), [](CSerReader& r) { readOwned<CApplDatabase>(r, ENullRef::Refused); }),
        ECode::FileCorrupt);
}

TEST(SerReaderTest, OwnedReadChecksNullAndClass)
{
    const std::string null = CMvpWriter().Null().Bytes();
    EXPECT_EQ(CodeOf(null, [](CSerReader& r) { readOwned<CRule>(r, ENullRef::Refused); }),
              ECode::FileCorrupt);
    EXPECT_EQ(
        CodeOf(null,
               [](CSerReader& r) { EXPECT_EQ(readOwned<CRule>(r, ENullRef::Allowed), nullptr); }),
        ECode::Ok);

    auto in = InputOf(CMvpWriter().Script(1, "S").Bytes());
    CSerReaderBinary reader(in);
    try {
        // Allowed covers the null reference alone; an object of a wrong class is refused all the
        // same.
        readOwned<CRule>(reader, ENullRef::Allowed);
        FAIL() << "no exception";
    } catch (const CObjectEx& e) {
        EXPECT_EQ(e.GetCode(), ECode::FileCorrupt);
        EXPECT_EQ(e.GetMessage(), "Type: CScript where CRule is expected");
    }
}

TEST(SerReaderTest, PointerOperatorHandsOverOwnership)
{
    auto in = InputOf(CMvpWriter().Rule(1, "A").Null().Bytes());
    CRule* rule = nullptr;
    CRule placeholder;
    // Points to a real object so that a skipped assignment would show. The operator must not
    // delete the old target either, since this one lives on the stack.
    CRule* none = &placeholder;  // must be overwritten with null
    {
        CSerReaderBinary reader(in);
        reader >> rule >> none;
    }
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetName(), "A");  // still alive after the reader is gone
    EXPECT_EQ(none, nullptr);
    delete rule;
}

TEST(SerReaderTest, NumberOperatorsReadFixedWidths)
{
    CMvpWriter w;
    w.String("t").Int(-5).UInt(0xFFFFFFFFu).Double(0.5).Bool(true);
    auto in = InputOf(w.Bytes());
    CSerReaderBinary reader(in);
    std::string text;
    int32_t number = 0;
    uint32_t word = 0;
    double real = 0;
    bool flag = false;
    reader >> text >> number >> word >> real >> flag;
    EXPECT_EQ(text, "t");
    EXPECT_EQ(number, -5);
    EXPECT_EQ(word, 0xFFFFFFFFu);
    EXPECT_EQ(real, 0.5);
    EXPECT_TRUE(flag);
}

// Objects nest only as deep as the classes of a project file let them; a
// stream that nests deeper is refused before it can exhaust the stack.
TEST(SerReaderTest, NestingBeyondTheLimitIsFileCorrupt)
{
    // `depth` holders, each borrowing the next; the innermost borrows null.
    auto chain = [](int depth) {
        CMvpWriter w;
        for (int id = 1; id <= depth; ++id) w.RefHead(CBorrowingHolder::kClassName, id, 0);
        return w.Null().Bytes();
    };
    // The limit is inclusive: exactly kMaxObjectNesting holders inside one another are still read.
    EXPECT_EQ(CodeOf(chain(kMaxObjectNesting), [](CSerReader& r) { r.readObject(); }), ECode::Ok);

    auto in = InputOf(chain(kMaxObjectNesting + 1));
    CSerReaderBinary reader(in);
    try {
        reader.readObject();
        FAIL() << "no exception";
    } catch (const CObjectEx& e) {
        // The error arises at the deepest level and passes through every enclosing object with its
        // code and message unchanged.
        EXPECT_EQ(e.GetCode(), ECode::FileCorrupt);
        EXPECT_EQ(e.GetMessage(),
                  "objects nested too deeply (limit is " + std::to_string(kMaxObjectNesting) + ")");
    }

    // Stores nested in stores: each is refused as a section only after its own
    // fields, so the depth alone must stop the reading.
    CMvpWriter deep;
    constexpr int kDeep = 100000;
    for (int id = 1; id <= kDeep; ++id) {
        // Each store has an empty name and announces one section, "k", whose value is the next
        // store. The fields come before the nested object, so a wrong class cannot be noticed on
        // the way down.
        deep.RefHead("COptions", id, 1).String("").MapCount(1).String("k");
    }
    deep.Null();
    EXPECT_EQ(CodeOf(deep.Bytes(), [](CSerReader& r) { r.readObject(); }), ECode::FileCorrupt);
}

// On a host thread with a small stack, a deeply nested stream ends in the
// nesting error, whether the count or the stack left stops it.
TEST(SerReaderTest, DeepNestingOnASmallThreadIsTheNestingError)
{
    CMvpWriter holders;
    for (int id = 1; id <= 100000; ++id) holders.RefHead(CBorrowingHolder::kClassName, id, 0);
    holders.Null();
    CMvpWriter stores;
    for (int id = 1; id <= 100000; ++id)
        stores.RefHead("COptions", id, 1).String("").MapCount(1).String("k");
    stores.Null();
    const std::string limitText =
        "objects nested too deeply (limit is " + std::to_string(kMaxObjectNesting) + ")";
    // Which one stops it depends on the build's frame sizes; the text names it.
    const std::string stackText = "objects nested too deeply (the thread's stack is exhausted)";
    for (const std::string& bytes : {holders.Bytes(), stores.Bytes()}) {
        std::string message = "no exception";
        ECode code = ECode::Ok;
        // Results are carried out in variables and compared after the call, so the checks run on
        // the test's own thread. The initial values stand for "nothing raised" and fail both
        // checks.
        test_support::RunOnThreadWithStack(test_support::kSmallThreadStack, [&] {
            auto in = InputOf(bytes);
            CSerReaderBinary reader(in);
            try {
                reader.readObject();
            } catch (const CObjectEx& e) {
                code = e.GetCode();
                message = e.GetMessage();
            }
        });
        EXPECT_EQ(code, ECode::FileCorrupt);
        EXPECT_TRUE(message == limitText || message == stackText) << message;
    }
}

TEST(SerReaderTest, EveryCutOfAProjectLikeStreamIsFileCorrupt)
{
    const std::string whole = ProjectLikeStream();
    // The whole stream must read without error first; otherwise the failures of the shortened ones
    // would say nothing.
    ASSERT_EQ(ReadProjectLike(whole), ECode::Ok);
    for (std::size_t keep = 0; keep < whole.size(); ++keep) {
        // Covers each length from empty to one byte short, so every field boundary and every place
        // inside a field is met once.
        EXPECT_EQ(ReadProjectLike(whole.substr(0, keep)), ECode::FileCorrupt) << keep;
    }
}

// Damaged streams (bytes changed, inserted or cut, from a fixed seed) end in
// success or a persistence exception, never in a crash, a hang or a leak
// (the sanitizers watch the last two kinds of fault).
TEST(SerReaderTest, DamagedStreamsFailCleanly)
{
    constexpr uint32_t kRuns = 2000;
    constexpr uint32_t kMaxDamages = 3;
    const uint8_t kSpecialBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    const std::string whole = ProjectLikeStream();
    for (uint32_t seed = 0; seed < kRuns; ++seed) {
        // A new generator for each run, so a reported seed reproduces its damage without the runs
        // before it.
        std::mt19937 random(seed);
        std::string bytes = whole;
        const uint32_t damages = 1 + random() % kMaxDamages;
        // One to three damages. A cut at position 0 empties the text, and the loop must stop then,
        // because the next position would be taken modulo zero.
        for (uint32_t i = 0; i < damages && !bytes.empty(); ++i) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                // Bytes at the edges of their range: as the top byte of a four-byte count, 0x7F
                // makes it huge and 0x80 or 0xFF makes it negative, which random bytes alone hit
                // less often.
                bytes[at] = static_cast<char>(kSpecialBytes[random() % sizeof kSpecialBytes]);
                break;
            case 2:
                bytes.insert(at, 1, static_cast<char>(random()));
                break;
            default:
                bytes.resize(at);
                break;
            }
        }
        try {
            const ECode code = ReadProjectLike(bytes);
            // The damage is in the data, not in the stream, so a file error would mean that a
            // short or wrong read was classed incorrectly. Ok is accepted, as some changes still
            // give a readable stream.
            EXPECT_NE(code, ECode::FileError) << seed;
        } catch (...) {
            ADD_FAILURE() << "seed " << seed << ": an exception other than CObjectEx";
        }
    }
}
