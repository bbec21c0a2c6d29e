// The project options: absent values against defaults, the clamping setters,
// reading with its repairs, and the project paths.
#include "persistence/optionsproject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/whaterror.h"
#include "persistence/classfactory.h"
#include "persistence/serreaderbinary.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/options_dump.h"

namespace {
// Takes the object out of the reader before the reader ends. A null reference raises, so the
// result can be used without a check.
std::unique_ptr<COptionsProject> ReadProject(const std::string& bytes)
{
    auto in = InputOf(bytes);
    CSerReaderBinary reader(in);
    return readOwned<COptionsProject>(reader, ENullRef::Refused);
}

// The getters that answer differently for a missing key than after SetDefaults,
// plus a few that agree, as "name=value" texts.
std::string Answers(const COptionsProject& p)
{
    // Flags become one digit each, so several can stand side by side: "DOM=1011" means pretty
    // print on, byte order mark off, declaration on, standalone on. The preprocessor is asked for
    // with false, which returns the stored text and needs no project folder.
    auto b = [](bool v) { return v ? std::string("1") : std::string("0"); };
    return "LATokenBuffer=" + b(p.GetUseLATokenBuffer()) +
           " NoSkipFailAlt=" + b(p.GetNoSkipFailAlt()) + " NoAnyFailAlt=" + b(p.GetNoAnyFailAlt()) +
           " DOMDefaultLabel=" + p.GetDOMDefaultLabel() +
           " SourceOpenMode=" + std::to_string(p.GetSourceOpenMode()) +
           " TargetOpenMode=" + std::to_string(p.GetTargetOpenMode()) +
           " SourceEncoding=" + std::to_string(p.GetSourceEncoding()) +
           " MaxStackSize=" + p.GetMaxStackSize() + " MaxLAStackSize=" + p.GetMaxLAStackSize() +
           " DOMRootLabel=" + p.GetDOMRootLabel() + " DOMEncoding=" + p.GetDOMEncoding() +
           " DOM=" + b(p.GetDOMPrettyPrint()) + b(p.GetDOMBOM()) + b(p.GetDOMWriteDeclaration()) +
           b(p.GetDOMStandalone()) + " CreateConstProductions=" + b(p.GetCreateConstProductions()) +
           " Preprocessor=" + p.GetPreprocessor(false) + " Startrule=" + p.GetStartrule();
}
}  // namespace

// Five answers change between the two texts: LATokenBuffer, NoSkipFailAlt, DOMDefaultLabel and
// both open modes. A project that lacks these keys therefore behaves differently from a new one,
// so neither set of values may be replaced by the other.
TEST(OptionsProjectTest, AbsentValuesDifferFromTheDefaults)
{
    auto made = dynamic::CreateObject("COptionsProject");
    auto* project = dynamic_cast<COptionsProject*>(made.get());
    ASSERT_NE(project, nullptr);
    // An object from the factory has an empty name and no sections, which dumps as a lone colon.
    EXPECT_EQ(DumpOptions(*project), ":");
    EXPECT_EQ(Answers(*project),
              "LATokenBuffer=1 NoSkipFailAlt=1 NoAnyFailAlt=1 DOMDefaultLabel=default_label"
              " SourceOpenMode=0 TargetOpenMode=0 SourceEncoding=0 MaxStackSize=100"
              " MaxLAStackSize=10 DOMRootLabel=root DOMEncoding=UTF-8 DOM=1011"
              " CreateConstProductions=0 Preprocessor= Startrule=");
    // The name comes first because the look-ahead switches are stored in the section named like
    // the object. Defaults set under the empty name would put them elsewhere than the other keys.
    project->SetName("ProjectOptions");
    project->SetDefaults();
    EXPECT_EQ(Answers(*project),
              "LATokenBuffer=0 NoSkipFailAlt=0 NoAnyFailAlt=1 DOMDefaultLabel=empty"
              " SourceOpenMode=1 TargetOpenMode=1 SourceEncoding=0 MaxStackSize=100"
              " MaxLAStackSize=10 DOMRootLabel=root DOMEncoding=UTF-8 DOM=1011"
              " CreateConstProductions=0 Preprocessor= Startrule=");
}

TEST(OptionsProjectTest, NamedConstructionStoresEveryProjectDefault)
{
    // Constructing with a name also stores the defaults, unlike COptionsProd, whose named
    // constructor stores nothing and leaves the word at zero.
    COptionsProject project("ProjectOptions");
    // The dump lists keys in sorted order, production options and project options mixed, so a new
    // default must be inserted at its alphabetical place. The parameter and note texts are stored
    // with their quotes, hence "" for an empty one.
    EXPECT_EQ(DumpOptions(project),
              "ProjectOptions: ProjectOptions[CaseSensitive=1 CharTypeTemplate=1"
              " CommentToCode=0 ConfigParam=\"\" CopyCode=0 CreateConstProductions=0"
              " CreateInterface=0 CreateWideCharRegex=0 DOMBOM=0 DOMDefaultLabel=empty"
              " DOMDocTypeName= DOMEncoding=UTF-8 DOMPrettyPrint=1 DOMPublicID= DOMRootLabel=root"
              " DOMStandalone=1 DOMSystemID= DOMWriteDeclaration=1 Exportable=1 ExtraParam=\"\""
              " GlobalLiteralScanner=1 GlobalRegexScanner=0 IgnoreChars=\\t\\n\\r"
              " IgnoreWhiteSpace=1 InclusionOverlapWarning=1 InclusionProd= IndentChar=ws"
              " IndentDelta=2 Interpretable=1 IsNullableWarning=1 LATokenBuffer=0"
              " LookAheadOverlapWarning=0 MaxLAStackSize=10 MaxStackSize=100 Neatless=1"
              " NoAnyFailAlt=1 NoSkipFailAlt=0 OpSystem=0 PluginType=CMV_ParseStatePlugin"
              " PossibleAttrMismatchWarning=1 Preprocessor= Separated=1 SourceEncoding=0"
              " SourceOpenMode=1 StartSuccNullableWarning=1 SubParserOverlapWarning=0"
              " TargetEncoding=0 TargetOpenMode=1 TestAllLiterals=0 TestAllLiteralsAlways=0"
              " TestAllRegexsAlways=0 TestFile= UseIgnoreRegex=0 UseLocalOptions=0"
              " VersionMajor=0 VersionMinor=0 VersionNotes=\"\" VersionRelease=0]");
    // The same word that COptionsProd::SetDefaults yields; the additional project keys contribute
    // no bits.
    EXPECT_EQ(project.GetOptionsULong(), 0x006034DEu);
    EXPECT_STREQ(project.GetClassName(), "COptionsProject");
}

// SetDefaults treats what is already there in different ways: obsolete keys go, the start rule
// stays, project name and path are emptied, and the default header frame is kept.
TEST(OptionsProjectTest, DefaultsEraseObsoleteKeysAndKeepTheStartRuleAndDefaultPaths)
{
    COptionsProject project("ProjectOptions");
    for (const char* key : {"ComponentSupport", "Cpp_PrjParserHeader", "Cpp_PrjParserSource",
                            "Cpp_PrjMainSource", "Startrule"}) {
        // Written by key, since the test needs the obsolete keys present first; otherwise their
        // absence afterwards would prove nothing.
        project.SetFromString("ProjectOptions", key, "x", "");
    }
    project.SetProjectName("proj");
    project.SetProjectPath("/p");
    project.SetDefaultCHeaderFrame("h.frm");
    project.SetDefaults();
    for (const char* key :
         {"ComponentSupport", "Cpp_PrjParserHeader", "Cpp_PrjParserSource", "Cpp_PrjMainSource"}) {
        EXPECT_FALSE(project.Exists("ProjectOptions", key)) << key;
    }
    EXPECT_EQ(project.GetStartrule(), "x");
    // Joining the two texts checks both at once: the sum is empty only if each part is.
    EXPECT_EQ(project.GetProjectName() + project.GetProjectPath(), "");
    EXPECT_EQ(project.GetDefaultCHeaderFrame(), "h.frm");
}

TEST(OptionsProjectTest, ClampingSetters)
{
    // A setter call, the key it writes and the text expected there. Looking at the stored text
    // shows the value after clamping or quoting, before a getter could change it again.
    struct SCase {
        std::function<void(COptionsProject&)> set;
        const char* key;
        const char* stored;
    };
    using P = COptionsProject;
    // The indent accepts 0 to 10 and turns anything outside, here 11 and -1, into 2. Encodings and
    // open modes outside their values become 0, which for an open mode is not the default of 1.
    // OpSystem 5 becomes 1. The indent character is matched with case, so "TAB" falls back to
    // "ws". Parameter and note texts are escaped and put in quotes: a tab turns into a backslash
    // and a t, and an inner quote gets a backslash.
    const SCase cases[] = {
        {[](P& p) { p.SetIndentDelta(11); }, "IndentDelta", "2"},
        {[](P& p) { p.SetIndentDelta(-1); }, "IndentDelta", "2"},
        {[](P& p) { p.SetIndentDelta(0); }, "IndentDelta", "0"},
        {[](P& p) { p.SetIndentDelta(10); }, "IndentDelta", "10"},
        {[](P& p) { p.SetSourceEncoding(2); }, "SourceEncoding", "0"},
        {[](P& p) { p.SetSourceEncoding(1); }, "SourceEncoding", "1"},
        {[](P& p) { p.SetTargetEncoding(-1); }, "TargetEncoding", "0"},
        {[](P& p) { p.SetTargetEncoding(1); }, "TargetEncoding", "1"},
        {[](P& p) { p.SetSourceOpenMode(0); }, "SourceOpenMode", "0"},
        {[](P& p) { p.SetSourceOpenMode(7); }, "SourceOpenMode", "0"},
        {[](P& p) { p.SetTargetOpenMode(1); }, "TargetOpenMode", "1"},
        {[](P& p) { p.SetOpSystem(5); }, "OpSystem", "1"},
        {[](P& p) { p.SetOpSystem(0); }, "OpSystem", "0"},
        {[](P& p) { p.SetIndentString("TAB"); }, "IndentChar", "ws"},
        {[](P& p) { p.SetIndentString("blank"); }, "IndentChar", "ws"},
        {[](P& p) { p.SetIndentString("tab"); }, "IndentChar", "tab"},
        {[](P& p) { p.SetConfigParam(""); }, "ConfigParam", "\"\""},
        {[](P& p) { p.SetExtraParam("a\tb"); }, "ExtraParam", "\"a\\tb\""},
        {[](P& p) { p.SetVersionNotes("say \"hi\""); }, "VersionNotes", "\"say \\\"hi\\\"\""},
    };
    for (const SCase& c : cases) {
        // A new object for each row, so that an earlier setter cannot supply the value a later row
        // expects.
        COptionsProject project("ProjectOptions");
        c.set(project);
        EXPECT_EQ(project.GetAsString("ProjectOptions", c.key), c.stored) << c.key;
    }
}

// Two sections are in play when the object is not called "ProjectOptions": the look-ahead switches
// follow the object's name, while other project keys stay under the fixed name.
TEST(OptionsProjectTest, LookAheadSwitchesLiveInTheObjectsOwnSection)
{
    COptionsProject project("Other");
    project.SetUseLATokenBuffer(true);
    project.SetNoSkipFailAlt(false);
    EXPECT_EQ(project.GetAsString("Other", "LATokenBuffer"), "1");
    EXPECT_EQ(project.GetAsString("Other", "NoSkipFailAlt"), "0");
    // No setter was called for this one; the value comes from the defaults stored at construction,
    // which shows that they follow the name as well.
    EXPECT_EQ(project.GetAsString("Other", "NoAnyFailAlt"), "1");
    EXPECT_FALSE(project.Exists("ProjectOptions", "LATokenBuffer"));
    EXPECT_EQ(project.GetAsString("ProjectOptions", "DOMRootLabel"), "root");
    // The reverse check: a fixed-section key must not be stored a second time under the object's
    // name.
    EXPECT_FALSE(project.Exists("Other", "DOMRootLabel"));
}

TEST(OptionsProjectTest, StoredUnderAnotherNameReadsAsProjectOptionsWithRepairs)
{
    CMvpWriter w;
    // The object's stored name, "Saved", differs from the section that holds most keys. Reading
    // gives it the name "ProjectOptions", which brings that section into use and leaves the other
    // one behind.
    w.OptionStore(1, COptionsProject::kClassName, "Saved",
                  {{"ProjectOptions",
                    {{"MaxStackSize", "", ""},
                     {"MaxLAStackSize", " ", ""},
                     {"Startrule", "Main", ""},
                     {"Interpretable", "0", ""}}},
                   {"Saved", {{"LATokenBuffer", "0", ""}}}});
    auto project = ReadProject(w.Bytes());
    EXPECT_EQ(project->GetName(), "ProjectOptions");
    // An empty stack size is replaced by "100" while reading.
    EXPECT_EQ(project->GetAsString("ProjectOptions", "MaxStackSize"), "100");
    EXPECT_EQ(project->GetAsString("ProjectOptions", "MaxLAStackSize"), " ");  // not empty
    EXPECT_EQ(project->GetStartrule(), "Main");
    EXPECT_FALSE(project->GetInterpretable());
    // Reading rebuilds the word from the section now in use: the absent values without
    // Interpretable, 0x01E030DE & ~0x40 = 0x01E0309E.
    EXPECT_EQ(project->GetOptionsULong(), 0x01E030DEu & ~0x40u);
    // Stored as "0" under the old name, but the getter now looks under the new one and answers the
    // absent value.
    EXPECT_TRUE(project->GetUseLATokenBuffer());  // the key stayed in "Saved"

    CMvpWriter missing;
    missing.OptionStore(1, COptionsProject::kClassName, "ProjectOptions", {});
    project = ReadProject(missing.Bytes());
    // The repair replaces a present but empty value; it does not add a missing key. The getter
    // supplies 100 by itself.
    EXPECT_FALSE(project->Exists("ProjectOptions", "MaxStackSize"));  // stays missing
    EXPECT_EQ(project->GetMaxStackSize(), "100");
}

TEST(OptionsProjectTest, AbsolutePathsNeedTheProjectFolder)
{
    COptionsProject project("ProjectOptions");
    try {
        // A relative path needs the project folder as its base, and none is set yet. FAIL catches
        // the case that nothing is thrown.
        project.GetAbsPath("x.mvp");
        FAIL();
    } catch (const CWhatErrorInternal& e) {
        EXPECT_STREQ(e.what(), "Internal error : project path not set in project options");
    }
    EXPECT_EQ(project.GetPreprocessor(true), "");  // empty: the folder is not asked
    EXPECT_FALSE(project.UsePreprocessor());

    project.SetPreprocessor("..\\pre\\macros.v2.mvp");
    // Once a preprocessor path is stored, the absolute form needs the folder; the stored form,
    // asked for with false, does not.
    EXPECT_THROW(project.GetPreprocessor(true), CWhatErrorInternal);
    project.SetProjectPath("/home/me/proj");
    EXPECT_TRUE(project.UsePreprocessor());
    EXPECT_EQ(project.GetPreprocessor(false), "..\\pre\\macros.v2.mvp");
    // Backslashes count as separators and ".." takes away one folder: "/home/me/proj" with
    // "..\pre\macros.v2.mvp" gives "/home/me/pre/macros.v2.mvp".
    EXPECT_EQ(project.GetPreprocessor(true), "/home/me/pre/macros.v2.mvp");
    // Only the last extension is removed, so the dot inside "macros.v2" survives.
    EXPECT_EQ(project.GetPreprocessorProjectName(), "macros.v2");
    // A path that is already absolute comes back unchanged, without the project folder in front.
    EXPECT_EQ(project.GetAbsPath("/abs/p.mvp"), "/abs/p.mvp");
}

TEST(OptionsProjectTest, InMemoryTextsAreNotStored)
{
    COptionsProject project("ProjectOptions");
    project.SetProjectName("n");
    project.SetDefaultComponentSupport("c");
    project.SetDefaultCSourceFrame("s");
    project.SetDefaultCMainFrame("m");
    // Taken after the in-memory setters, so that equality with the object read back covers the
    // stored sections and shows that writing and reading leave them unchanged.
    const std::string before = DumpOptions(project);
    CMvpWriter w;
    w.Object(&project);
    auto read = ReadProject(w.Bytes());
    EXPECT_EQ(DumpOptions(*read), before);
    // The four texts are joined, so a single one leaking into the stream would make the result
    // non-empty.
    EXPECT_EQ(read->GetProjectName() + read->GetDefaultComponentSupportPath() +
                  read->GetDefaultCSourceFrame() + read->GetDefaultCMainFrame(),
              "");
    // The source must still hold its texts: writing leaves them out but does not clear them. The
    // expected "ncsm" also fixes which setter belongs to which getter.
    EXPECT_EQ(project.GetProjectName() + project.GetDefaultComponentSupportPath() +
                  project.GetDefaultCSourceFrame() + project.GetDefaultCMainFrame(),
              "ncsm");
}
