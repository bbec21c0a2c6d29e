// The option store and its sections: typed access, errors, the dirty flag,
// trimming, ordering and the stored form.
#include "persistence/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/optionsection.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"

namespace {
// The message of the CWhatError that `action` throws, or "no error".
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CWhatError& e) {
        return e.what();
    }
    return "no error";
}

// Reads one object whose stored class must fit T. Stream and reader last only for the call; the
// result is owned by the caller.
template <class T>
std::unique_ptr<T> ReadAs(const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    return readOwned<T>(reader, ENullRef::Refused);
}

// The persistence error code of reading `bytes` as a T, or -1 without error.
template <class T>
int ReadErrorCode(const std::string& bytes)
{
    // Only CObjectEx is turned into a code; an exception of another type leaves the function and
    // fails the test.
    try {
        ReadAs<T>(bytes);
    } catch (const CObjectEx& e) {
        return static_cast<int>(e.GetCode());
    }
    return -1;
}
constexpr int kFileCorrupt = static_cast<int>(CObjectEx::ECode::FileCorrupt);
}  // namespace

TEST(OptionsTest, MissingSectionAndMissingKeyHaveTheirOwnTexts)
{
    COptions store("s");
    // The same three reads run twice, first without the section and then with the section but
    // without the key, so that each stage's text is checked for all three getters.
    const std::vector<std::function<void()>> reads = {
        [&] { store.GetAsString("CONFIG", "Language"); },
        [&] { store.GetAsInt("CONFIG", "Language"); },
        [&] { store.GetAsBool("CONFIG", "Language"); },
    };
    for (const auto& read : reads) EXPECT_EQ(ErrorOf(read), "CONFIG not found in options");
    EXPECT_FALSE(store.Exists("CONFIG", "Language"));
    EXPECT_EQ(DumpOptions(store), "s:");  // nothing created by the failed reads
    EXPECT_FALSE(store.GetDirty());

    // Storing another key creates CONFIG, which moves the failure from the section to the key.
    store.SetFromString("CONFIG", "Other", "x", "");
    for (const auto& read : reads) EXPECT_EQ(ErrorOf(read), "Language not found");
    EXPECT_FALSE(store.Exists("CONFIG", "Language"));
    EXPECT_TRUE(store.Exists("CONFIG", "Other"));
    EXPECT_FALSE(store.Exists("config", "Other"));  // names are case-sensitive
}

TEST(OptionsTest, IntegersReadByTheAtolRuleAndBooleansAsNonZero)
{
    struct SCase {
        std::string stored;
        int32_t asInt;
        bool asBool;
    };
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // an integer: "12abc" gives 12 and "3.9" gives 3. Text without leading digits gives 0, so even
    // "true" reads as false, and a number too large ends at 2147483647.
    const SCase cases[] = {
        {"1", 1, true},
        {"2", 2, true},
        {"-1", -1, true},
        {"0", 0, false},
        {"", 0, false},
        {"true", 0, false},
        {"false", 0, false},
        {"12abc", 12, true},
        {"abc", 0, false},
        {" -42", -42, true},
        {"3.9", 3, true},
        {"0.5", 0, false},
        {"99999999999", 2147483647, true},
    };
    COptions store("s");
    COptionSection* section = store.GetSection("S");
    for (const SCase& c : cases) {
        // Going through the store would trim " -42" and lose the case with the leading blank.
        section->SetFromString("k", c.stored, "");  // the section stores it untrimmed
        EXPECT_EQ(store.GetAsString("S", "k"), c.stored);
        EXPECT_EQ(store.GetAsInt("S", "k"), c.asInt) << '"' << c.stored << '"';
        EXPECT_EQ(store.GetAsBool("S", "k"), c.asBool) << '"' << c.stored << '"';
    }
}

TEST(OptionsTest, TypedSettersWriteDecimalTextAndOneOrZero)
{
    COptions store("s");
    store.SetFromBool("S", "t", true);
    store.SetFromBool("S", "f", false);
    store.SetFromInt("S", "n", -120);
    store.SetFromInt("S", "z", 0);
    // The dump lists keys in sorted order, not in the order they were set.
    EXPECT_EQ(DumpOptions(store), "s: S[f=0 n=-120 t=1 z=0]");
}

TEST(OptionsTest, StoreTrimsValuesButTheSectionDoesNot)
{
    COptions store("s");
    // Only blanks, tabs and line ends at the outside of the value go; the blank inside "a b"
    // stays, and the comment is not trimmed at all.
    store.SetFromString("S", "k", " \t\r\n a b \n\t", " kept as given ");
    store.GetSection("S")->SetFromString("raw", " \ta b\r\n", "");
    // In the dump a '#' sets off a comment that is not empty, so `raw`, stored without one, shows
    // none.
    EXPECT_EQ(DumpOptions(store), "s: S[k=a b# kept as given  raw= \ta b\r\n]");
}

TEST(OptionsTest, SettingAnExistingOptionReplacesTextAndComment)
{
    COptions store("s");
    store.SetFromString("S", "k", "v", "note");
    // Without a comment parameter to pass on, the old "note" must not survive beside the new
    // value.
    store.SetFromInt("S", "k", 7);  // the typed setters empty the comment
    EXPECT_EQ(DumpOptions(store), "s: S[k=7]");
    COptionSection* section = store.GetSection("S");
    section->Set("k", "w", "again");
    EXPECT_EQ(DumpOptions(store), "s: S[k=w#again]");
    section->SetFromBool("k", false);
    EXPECT_EQ(DumpOptions(store), "s: S[k=0]");
}

TEST(OptionsTest, DuplicatesAreRefusedAndKeepTheFirst)
{
    COptions store("s");
    store.SetFromString("S", "k", "first", "c");
    // Cleared so that the check after the refused section shows whether the failed call marked the
    // store as changed.
    store.SetDirty(false);
    EXPECT_EQ(ErrorOf([&] { store.AddNewSection("S"); }), "Detected a duplicate section");
    EXPECT_FALSE(store.GetDirty());
    // Add refuses an existing key, unlike the Set functions, which replace its value.
    EXPECT_EQ(ErrorOf([&] { store.GetSection("S")->Add("k", "second", ""); }),
              "Detected a duplicate option");
    EXPECT_EQ(DumpOptions(store), "s: S[k=first#c]");
}

TEST(OptionsTest, DirtyFlagFollowsTheOperationsThatChangeTheStore)
{
    struct SCase {
        const char* operation;
        std::function<void(COptions&)> run;
        bool dirty;
    };
    // The flag follows the store's own setters and the creation of sections, even when the value
    // or name written is the same as before. Erase, Clear and changes made directly on a section
    // leave it alone, so code that edits that way gets no mark from the store.
    const SCase cases[] = {
        {"SetName with the same name", [](COptions& o) { o.SetName("s"); }, true},
        {"GetSection creating", [](COptions& o) { o.GetSection("new"); }, true},
        {"GetSection existing", [](COptions& o) { o.GetSection("S"); }, false},
        {"AddNewSection", [](COptions& o) { o.AddNewSection("new"); }, true},
        {"SetFromString same value", [](COptions& o) { o.SetFromString("S", "k", "1", ""); }, true},
        {"SetFromInt", [](COptions& o) { o.SetFromInt("S", "k", 1); }, true},
        {"SetFromBool new section", [](COptions& o) { o.SetFromBool("T", "k", true); }, true},
        {"section setter", [](COptions& o) { o.GetSection("S")->SetFromInt("k", 5); }, false},
        {"Erase", [](COptions& o) { o.Erase("S", "k"); }, false},
        {"Exists", [](COptions& o) { o.Exists("S", "k"); }, false},
        {"getters", [](COptions& o) { o.GetAsBool("S", "k"); }, false},
        {"Clear", [](COptions& o) { o.Clear(); }, false},
        {"SetDefaults", [](COptions& o) { o.SetDefaults(); }, false},
        {"SerWrite",
         [](COptions& o) {
             CMvpWriter w;
             o.SerWrite(w);
         },
         false},
        {"SerRead",
         [](COptions& o) {
             // SerRead is called on an existing object, so the bytes hold the fields alone,
             // without a class head.
             auto in = InputOf(CMvpWriter().OptionStoreFields("r", {{"R", {}}}).Bytes());
             CSerReaderBinary reader(in);
             o.SerRead(reader);
         },
         false},
    };
    for (const SCase& c : cases) {
        COptions store("s");
        store.SetFromString("S", "k", "1", "");
        // Setting up the option has marked the store, so the flag is reset before the operation
        // under test. Starting from false, a result of false means that the call did not set the
        // flag, not that it would clear one already set.
        store.SetDirty(false);
        c.run(store);
        EXPECT_EQ(store.GetDirty(), c.dirty) << c.operation;
    }
    COptions fresh;
    EXPECT_FALSE(fresh.GetDirty());
    EXPECT_EQ(fresh.GetName(), "");
}

TEST(OptionsTest, EraseRemovesOneOptionAndKeepsTheSection)
{
    COptions store("s");
    store.SetFromString("S", "k", "v", "");
    // Looking for a key in an unknown section answers false and, as the dump below shows, does not
    // create the section as GetSection would.
    EXPECT_FALSE(store.Erase("missing", "k"));
    EXPECT_FALSE(store.Erase("S", "other"));
    EXPECT_EQ(DumpOptions(store), "s: S[k=v]");
    EXPECT_TRUE(store.Erase("S", "k"));
    EXPECT_FALSE(store.Exists("S", "k"));
    // Removing the last option leaves an empty section behind.
    EXPECT_EQ(DumpOptions(store), "s: S[]");
    EXPECT_FALSE(store.Erase("S", "k"));
}

TEST(OptionsTest, SwapExchangesNamesAndSectionsButNotDirtyFlags)
{
    COptions a("a");
    a.SetFromString("A", "k", "1", "");
    COptions b("b");
    // With `a` dirty from its setter and `b` clean, a flag that travelled with the contents would
    // show in both checks.
    b.SetDirty(false);
    a.swap(b);
    EXPECT_EQ(DumpOptions(a), "b:");
    EXPECT_EQ(DumpOptions(b), "a: A[k=1]");
    EXPECT_TRUE(a.GetDirty());
    EXPECT_FALSE(b.GetDirty());
    // The name has moved across, and IsName compares it with regard to case.
    EXPECT_TRUE(b.IsName("a"));
    EXPECT_FALSE(b.IsName("A"));
}

TEST(OptionsTest, ClearDeletesSectionsAndKeepsTheName)
{
    COptions store("s");
    store.SetFromString("S", "k", "v", "");
    store.Clear();
    EXPECT_EQ(DumpOptions(store), "s:");
}

TEST(OptionsTest, SectionsAndKeysAreWrittenInUnsignedByteOrder)
{
    COptions store("s");
    // As a signed char 0xE4 is negative and would sort first; compared as an unsigned byte it
    // comes after "z".
    for (const char* name : {"ab", "\xE4", "a", "B", "z"}) store.AddNewSection(name);
    for (const char* key : {"b", "B", "ba", ""}) store.SetFromString("a", key, "", "");
    // Capital B (0x42) sorts before small a (0x61), a shorter name before a longer one that begins
    // with it, and the empty key before all others.
    EXPECT_EQ(DumpOptions(store), "s: B[] a[= B= b= ba=] ab[] z[] \xE4[]");
}

TEST(OptionsTest, StoredStoreReadsBackWithItsKeysNamesAndComments)
{
    CMvpWriter w;
    w.OptionStore(w.NewId(), COptions::kClassName, "Stored",
                  {{"S", {{"k", "v", "c"}, {"n", "12", ""}}}, {"T", {}}});
    auto store = ReadAs<COptions>(w.Bytes());
    EXPECT_EQ(DumpOptions(*store), "Stored: S[k=v#c n=12] T[]");
    EXPECT_EQ(store->GetAsInt("S", "n"), 12);
    // Reading adds sections but does not count as a change, so a store just read starts out clean.
    EXPECT_FALSE(store->GetDirty());
    EXPECT_EQ(store->GetStoredVersion(), 1);

    // What a store writes reads back as the same store.
    CMvpWriter again;
    // Object writes the class head along with the fields, so ReadAs can recreate the store from
    // these bytes.
    again.Object(store.get());
    EXPECT_EQ(DumpOptions(*ReadAs<COptions>(again.Bytes())), DumpOptions(*store));
}

TEST(OptionsTest, LookupsUseTheStoredKeyNotTheObjectsName)
{
    CMvpWriter w;
    w.RefHead(COptionSection::kClassName, w.NewId(), 1).String("S").MapCount(1);
    // The map key and the name inside the script differ on purpose; a normal store has the same
    // text in both places.
    w.String("key").Script(w.NewId(), "other name", "", "v");
    auto section = ReadAs<COptionSection>(w.Bytes());
    EXPECT_EQ(section->GetAsString("key"), "v");
    EXPECT_EQ(ErrorOf([&] { section->GetAsString("other name"); }), "other name not found");
    EXPECT_TRUE(section->IsName("S"));
}

TEST(OptionsTest, RepeatedStoredKeyKeepsTheFirstEntry)
{
    CMvpWriter w;
    // The head and count are written by hand so that the map can hold the key "S" twice.
    w.RefHead(COptions::kClassName, w.NewId(), 1).String("s").MapCount(2);
    w.String("S").OptionSection(w.NewId(), {"S", {{"k", "first", ""}}});
    w.String("S").OptionSection(w.NewId(), {"S", {{"k", "second", ""}}});
    // The second section is dropped as a whole: its value neither replaces the first nor is merged
    // into it.
    EXPECT_EQ(DumpOptions(*ReadAs<COptions>(w.Bytes())), "s: S[k=first]");
}

TEST(OptionsTest, ReadingKeepsEntriesAlreadyPresentAndReplacesTheName)
{
    COptions store("old");
    // A exists only in the store, S in both, and T only in the stream, so each way of combining
    // them occurs once.
    store.SetFromString("A", "k", "kept", "");
    store.SetFromString("S", "k", "kept too", "");
    auto in =
        InputOf(CMvpWriter()
                    .OptionStoreFields("new", {{"S", {{"k", "read", ""}}}, {"T", {{"x", "1", ""}}}})
                    .Bytes());
    CSerReaderBinary reader(in);
    store.SerRead(reader);
    // For S the value already present wins over "read"; only the store's name is taken over from
    // the stream.
    EXPECT_EQ(DumpOptions(store), "new: A[k=kept] S[k=kept too] T[x=1]");
}

TEST(OptionsTest, NullOrForeignMapEntriesAreFileCorrupt)
{
    // Store map: a null entry, then an entry of another class.
    CMvpWriter nullSection;
    // The key is followed by a null reference where a section is expected.
    nullSection.RefHead(COptions::kClassName, 1, 1).String("s").MapCount(1).String("S").Null();
    CMvpWriter foreignSection;
    foreignSection.RefHead(COptions::kClassName, 1, 1).String("s").MapCount(1).String("S");
    // The script carries the right name, S, so it can be refused only for its class.
    foreignSection.Script(2, "S", "", "");
    // Section map: the same two faults; a `CRule` is a `CScript` and is accepted.
    CMvpWriter nullOption;
    nullOption.RefHead(COptionSection::kClassName, 1, 1).String("S").MapCount(1).String("k");
    nullOption.Null();
    CMvpWriter foreignOption;
    foreignOption.RefHead(COptionSection::kClassName, 1, 1).String("S").MapCount(1).String("k");
    // A CFlags object is persistent but not a CScript, so it cannot serve as an option.
    foreignOption.Flags(2, 7);
    CMvpWriter sectionAsOption;
    sectionAsOption.RefHead(COptionSection::kClassName, 1, 1).String("S").MapCount(1);
    // A section is refused as an option too, although it is a valid entry one level higher, in the
    // store's map.
    sectionAsOption.String("k").OptionSection(2, {"k", {}});

    EXPECT_EQ(ReadErrorCode<COptions>(nullSection.Bytes()), kFileCorrupt);
    EXPECT_EQ(ReadErrorCode<COptions>(foreignSection.Bytes()), kFileCorrupt);
    EXPECT_EQ(ReadErrorCode<COptionSection>(nullOption.Bytes()), kFileCorrupt);
    EXPECT_EQ(ReadErrorCode<COptionSection>(foreignOption.Bytes()), kFileCorrupt);
    EXPECT_EQ(ReadErrorCode<COptionSection>(sectionAsOption.Bytes()), kFileCorrupt);

    CMvpWriter ruleOption;
    ruleOption.RefHead(COptionSection::kClassName, 1, 1).String("S").MapCount(1).String("k");
    ruleOption.Rule(2, "k", "", "v");
    EXPECT_EQ(ReadAs<COptionSection>(ruleOption.Bytes())->GetAsString("k"), "v");
}

TEST(OptionsTest, FactoriesMakeEmptyStoresAndSections)
{
    // The factory returns the common base type, so the dynamic casts below prove which class was
    // made.
    auto store = dynamic::CreateObject("COptions");
    ASSERT_NE(dynamic_cast<COptions*>(store.get()), nullptr);
    EXPECT_EQ(DumpOptions(*dynamic_cast<COptions*>(store.get())), ":");
    auto section = dynamic::CreateObject("COptionSection");
    ASSERT_NE(dynamic_cast<COptionSection*>(section.get()), nullptr);
    EXPECT_TRUE(dynamic_cast<COptionSection*>(section.get())->IsName(""));
    // Class names are matched with regard to case, and an unknown one gives null instead of an
    // exception.
    EXPECT_EQ(dynamic::CreateObject("coptions"), nullptr);
}
