/*
 * Drives a `CMV_Api` the way a host program would: projects are written into a temporary folder,
 * loaded, compiled and run, and the answers are checked together with the texts that reach the
 * exception callback. The api works on an application object owned by the fixture, so a test can
 * make a run throw from inside and can look at the roots, state and engine behind the interface.
 * Callback texts collect in `CRunLog`, which is emptied before each fixture test and between runs
 * that are compared separately. The last test calls the exported functions instead.
 */
#include "engine/api.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include <boost/filesystem.hpp>

#include "engine/exports.h"
#include "engine/tests/run_fixture.h"
#include "foundation/whaterror.h"
#include "runtime/message.h"
#include "tests/support/log_capture.h"

namespace {

using kiv_run_test::CRunLog;

// An application object whose fresh start scope for a run raises what the
// test chooses, so that a run ends in exactly that exception.
class CThrowingAppl : public CMVAppl_Cl {
public:
    CThrowingAppl() : CMVAppl_Cl("", false) {}

    // Throws before the base class is reached, so the exception comes out of the middle of the
    // api's run and not out of the test. The function stays set, so each further run throws again
    // until `m_throw` is replaced.
    bool NewTransformationStartScope() override
    {
        if (m_throw) m_throw();
        return CMVAppl_Cl::NewTransformationStartScope();
    }

    // Empty by default; a run then takes the ordinary course of the base class.
    std::function<void()> m_throw;
};

// Whether one of the captured log lines contains `name`.
bool Logged(const CLogCapture& capture, const std::string& name)
{
    for (const std::string& line : capture.Lines())
        if (line.find(name) != std::string::npos) return true;
    return false;
}

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        CRunLog::Clear();
    }

    // Writes `source` as `file` in the folder and loads it through the api.
    void Load(std::string_view source, const std::string& file = "p.mvp")
    {
        // A failed ASSERT_TRUE returns from this helper only, which is why it answers void; the
        // collected callback texts are printed with the failure.
        ASSERT_TRUE(m_api.LoadProject(kiv_appl_test::WriteProject(m_folder, file, source).c_str()))
            << CRunLog::Joined();
    }

    CLanguageGuard m_language;
    CTempFolder m_folder;
    CThrowingAppl m_appl;
    // Must stay the last member: its initializer reads `m_folder` and takes the address of
    // `m_appl`, and members are built in the order of their declaration.
    CMV_Api m_api{(m_folder.Path() + "/host").c_str(), &m_appl};
};

// `m_appl` was built with the flag false, so the true seen here was set by the constructor of the
// api.
TEST_F(ApiTest, TheConstructorMakesACommandLineProgram)
{
    EXPECT_TRUE(m_appl.IsCommandlineProgram());
    EXPECT_TRUE(m_api.IsCommandlineProgram());
}

// The api was given "<folder>/host" as the program's path, so "sub/p.mvp" is looked up as
// "<folder>/sub/p.mvp", whatever the current folder is.
TEST_F(ApiTest, ARelativeProjectIsFoundInTheHostProgramsFolder)
{
    boost::filesystem::create_directory(m_folder.File("sub"));
    kiv_appl_test::WriteProject(m_folder, "sub/p.mvp", kiv_appl_test::kConv);
    EXPECT_TRUE(m_api.LoadProject("sub/p.mvp"));
    EXPECT_EQ(m_api.GetProjectPath(), m_folder.File("sub"));
    // An absolute path is taken as it is.
    CTempFolder other;
    const std::string elsewhere = kiv_appl_test::WriteProject(other, "p.mvp", kiv_appl_test::kConv);
    EXPECT_TRUE(m_api.LoadProject(elsewhere.c_str()));
    EXPECT_EQ(m_api.GetProjectPath(), other.Path());
}

// The same damaged file is loaded twice: without a callback the exception leaves the call and the
// log names the operation; with one the call answers false and the callback gets exactly one text.
TEST_F(ApiTest, ADamagedProjectThrowsWhatErrorWithoutOnException)
{
    const std::string path = m_folder.Write("p.mvp", "not a project file");
    {
        CLogCapture capture(/*errorLog=*/true);
        EXPECT_THROW(m_api.LoadProject(path.c_str()), CWhatError);
        EXPECT_TRUE(Logged(capture, "CMV_Api::LoadProject"));
    }
    m_api.SetOnException(&CRunLog::OnException);
    EXPECT_FALSE(m_api.LoadProject(path.c_str()));
    EXPECT_EQ(CRunLog::Lines().size(), 1u) << CRunLog::Joined();
}

TEST_F(ApiTest, AFailedCompilationIsReportedAndClearsTheProject)
{
    m_api.SetOnException(&CRunLog::OnException);
    // The source has a production but no Startrule, so loading succeeds and only the compilation
    // fails. The "p" that ends the expected text is the project's name, taken from the file name
    // p.mvp.
    Load("[token A]\na\n[production q]\nA\n");
    EXPECT_FALSE(m_api.CompileProject());
    EXPECT_EQ(CRunLog::Joined(), "exception No start rule set in project: p\n");
    EXPECT_TRUE(m_appl.GetState().Contains(CMVAppl_Cl::kStateEmpty));
    EXPECT_EQ(m_appl.FindProduction("q"), nullptr);
    EXPECT_EQ(m_appl.GetEngine(), nullptr);
}

// What ends a run reaches `OnException` as this text, and the run answers
// null (text) or false (tree).
struct SCatchCase {
    const char* kind;
    std::function<void()> raise;
    // Null where the text is composed by the library; the test then takes it from `what()`. A kind
    // not derived from std::exception needs a text here, as nothing else could supply it.
    const char* text;
};

TEST_F(ApiTest, EveryExceptionOfARunIsReportedAndAnsweredWithNullOrFalse)
{
    const SCatchCase cases[] = {
        {"what error", [] { throw CWhatError("what went wrong"); }, "what went wrong"},
        {"internal error", [] { throw CWhatErrorInternal("x"); }, "Internal error : x"},
        {"file-system error",
         [] {
             throw boost::filesystem::filesystem_error(
                 "fs", boost::system::errc::make_error_code(boost::system::errc::io_error));
         },
         nullptr},
        {"parser message",
         [] { throw morva::CMV_Message("a message of its own", morva::EMessageKind::Error); },
         "a message of its own"},
        {"standard exception", [] { throw std::bad_alloc(); }, "unknown error"},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
    Load(kiv_appl_test::kConv, "conv.mvp");
    ASSERT_TRUE(m_api.CompileProject());
    m_api.SetOnException(&CRunLog::OnException);
    for (const SCatchCase& c : cases) {
        SCOPED_TRACE(c.kind);
        m_appl.m_throw = c.raise;
        std::string expected;
        try {
            // Raised once in the test itself, outside any run, to learn the expected line.
            c.raise();
        } catch (const std::exception& e) {
            expected = "exception " + std::string(c.text ? c.text : e.what()) + "\n";
        } catch (...) {
            expected = "exception " + std::string(c.text) + "\n";
        }
        // Emptied before each of the two runs, so that each must report the exception exactly
        // once.
        CRunLog::Clear();
        EXPECT_EQ(m_api.TransformTextToText("a b", true, true, nullptr), nullptr);
        EXPECT_EQ(CRunLog::Joined(), expected);
        CRunLog::Clear();
        EXPECT_FALSE(m_api.TransformTextToTree("a b", true, true, nullptr));
        EXPECT_EQ(CRunLog::Joined(), expected);
    }
    // Without the callback: the same answers, nothing reported.
    m_api.SetOnException(nullptr);
    CRunLog::Clear();
    // `m_throw` still holds the last case, so this run fails as well, only silently.
    EXPECT_EQ(m_api.TransformTextToText("a b", true, true, nullptr), nullptr);
    EXPECT_EQ(CRunLog::Joined(), "");
    // Without exception the run answers its text.
    m_appl.m_throw = nullptr;
    // An empty text, not null, marks success; the project is still compiled after all the failed
    // runs.
    EXPECT_STREQ(m_api.TransformTextToText("a b", true, true, nullptr), "");
}

void ThrowingOnException(const char*) { throw 7; }

// The run fails with a CWhatError, and the callback told of it throws an int. Catching an int
// shows that the second exception reached the caller, not the first.
TEST_F(ApiTest, AnExceptionOfTheCallbackItselfLeavesTheOperation)
{
    Load(kiv_appl_test::kConv, "conv.mvp");
    ASSERT_TRUE(m_api.CompileProject());
    m_api.SetOnException(&ThrowingOnException);
    m_appl.m_throw = [] { throw CWhatError("w"); };
    EXPECT_THROW(m_api.TransformTextToText("a b", true, true, nullptr), int);
}

// In a current folder /w/x, "in.txt" gives the source root /w/x and "../in.txt" gives /w, with the
// dots resolved. A target directly under the root keeps "/" as its folder.
TEST_F(ApiTest, AFileRunTakesItsRootsFromThePathsAgainstTheCurrentFolder)
{
    const std::string current = boost::filesystem::current_path().string();
    struct {
        const char* source;
        const char* target;
        std::string sourceRoot;
        std::string targetRoot;
    } const cases[] = {
        {"in.txt", "out/x.txt", current, current + "/out"},
        {"/a/b/in.txt", "/c/x.txt", "/a/b", "/c"},
        {"../in.txt", "/x.txt", boost::filesystem::path(current).parent_path().string(), "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // No project: the run itself fails; the roots are set before it.
        m_api.TransformFile(c.source, c.target, true, true, false, nullptr);
        EXPECT_EQ(m_appl.GetSourceRoot(), c.sourceRoot);
        EXPECT_EQ(m_api.GetTargetRoot(), c.targetRoot);
    }
}

// Each setting gets a real text first, so an empty answer shows that null overwrote it and was not
// merely ignored.
TEST_F(ApiTest, NullTextsCountAsEmpty)
{
    m_api.SetConfigParam("c");
    m_api.SetTargetRoot("t");
    m_api.SetSourceRoot("s");
    m_api.SetConfigParam(nullptr);
    m_api.SetTargetRoot(nullptr);
    m_api.SetSourceRoot(nullptr);
    EXPECT_STREQ(m_api.GetConfigParam(), "");
    EXPECT_STREQ(m_api.GetTargetRoot(), "");
    EXPECT_STREQ(m_appl.GetSourceRoot(), "");
}

// The exports of this process's own holder: the version and command-line
// ones open with a trace entry named like the interface object's operation.
TEST(ApiExports, TheVersionAndCommandLineExportsAreTraced)
{
    // Must exist before the first export is called, as its lines are searched for all five names
    // at the end.
    CLogCapture capture(/*errorLog=*/false, /*traceLevel=*/0);
    EXPECT_EQ(KivGetVersionMajor(), 1);
    EXPECT_EQ(KivGetVersionMinor(), 7);
    EXPECT_EQ(KivGetVersionRelease(), 5);
    KivSetIsCommandlineProgram(true);
    EXPECT_TRUE(KivIsCommandlineProgram());
    for (const char* name :
         {"CMV_Api::GetVersionMajor", "CMV_Api::GetVersionMinor", "CMV_Api::GetVersionRelease",
          "CMV_Api::SetIsCommandlineProgram", "CMV_Api::IsCommandlineProgram"})
        EXPECT_TRUE(Logged(capture, name)) << name;
}

}  // namespace
