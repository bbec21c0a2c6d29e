// Test-only: an application object that loads and compiles a project from
// its readable source, and a recorder that writes every host callback as one
// line of a shared log, in the order the callbacks arrive.
//
// Log lines:
//   begin NAME | end | enter NAME | exit | token NAME SKIP-START START END SKIP
//   branch NAME KIND | endbranch
//   message TEXT START END PRODUCTION SYMBOL KIND CODE
//   exception TEXT | filesuccess SRC TGT TEXT | fileerror SRC TGT TEXT
// The token, production and branch events are only recorded after
// `CRunLog::RecordParseEvents(true)`: most tests want the document and
// message events alone.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/appl.h"
#include "engine/tests/appl_fixture.h"
#include "foundation/language.h"
#include "foundation/continuefunction.h"
#include "tests/support/language_guard.h"
#include "tests/support/temp_folder.h"

namespace kiv_run_test {

struct CRunLog {
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool& ParseEvents()
    {
        static bool on = false;
        return on;
    }
    static void Clear()
    {
        Lines().clear();
        ParseEvents() = false;
    }
    static void RecordParseEvents(bool on) { ParseEvents() = on; }
    static std::string Joined()
    {
        std::string text;
        for (const std::string& line : Lines()) text += line + "\n";
        return text;
    }

    static void OnBeginDocument(const char* name)
    {
        Lines().push_back(std::string("begin ") + name);
    }
    static void OnEndDocument() { Lines().push_back("end"); }
    static void OnEnterProduction(const char* name, int32_t)
    {
        if (ParseEvents()) Lines().push_back(std::string("enter ") + name);
    }
    static void OnExitProduction()
    {
        if (ParseEvents()) Lines().push_back("exit");
    }
    static void OnAcceptToken(const char* node, int32_t, int32_t scanStart, int32_t start,
                              int32_t end, int32_t skip)
    {
        if (ParseEvents())
            Lines().push_back(std::string("token ") + node + " " + std::to_string(scanStart) + " " +
                              std::to_string(start) + " " + std::to_string(end) + " " +
                              std::to_string(skip));
    }
    static void OnBeginBranch(const char* name, int32_t kind)
    {
        if (ParseEvents())
            Lines().push_back(std::string("branch ") + name + " " + std::to_string(kind));
    }
    static void OnEndBranch()
    {
        if (ParseEvents()) Lines().push_back("endbranch");
    }
    static void OnParserMessage(const char* text, int32_t start, int32_t end,
                                const char* production, const char* symbol, int32_t kind,
                                int32_t code)
    {
        Lines().push_back(std::string("message ") + text + " " + std::to_string(start) + " " +
                          std::to_string(end) + " " + production + " " + symbol + " " +
                          std::to_string(kind) + " " + std::to_string(code));
    }
    static void OnException(const char* text)
    {
        Lines().push_back(std::string("exception ") + text);
    }
    static void OnFileSuccess(const char* source, const char* target, const char* text)
    {
        Lines().push_back(std::string("filesuccess ") + source + " " + target + " " + text);
    }
    static void OnFileError(const char* source, const char* target, const char* text)
    {
        Lines().push_back(std::string("fileerror ") + source + " " + target + " " + text);
    }

    // All eleven callbacks of `appl` to the recorder.
    static void Attach(CMVAppl_Cl& appl)
    {
        appl.SetOnBeginDocument(&OnBeginDocument);
        appl.SetOnEndDocument(&OnEndDocument);
        appl.SetOnEnterProduction(&OnEnterProduction);
        appl.SetOnExitProduction(&OnExitProduction);
        appl.SetOnAcceptToken(&OnAcceptToken);
        appl.SetOnBeginBranch(&OnBeginBranch);
        appl.SetOnEndBranch(&OnEndBranch);
        appl.SetOnParserMessage(&OnParserMessage);
        appl.SetOnException(&OnException);
        appl.SetOnFileSuccess(&OnFileSuccess);
        appl.SetOnFileError(&OnFileError);
    }
};

// A fixture with a temporary folder, English messages, the recorder attached
// to `m_appl` and an empty log at the start of every test.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLanguage(ELanguage::English);
        CRunLog::Clear();
        CRunLog::Attach(m_appl);
    }

    // Writes `source` as the project file `file` in the folder, loads and
    // compiles it; the log is emptied afterwards. Answers the file's path.
    std::string Compile(std::string_view source, const std::string& file = "p.mvp")
    {
        std::string path = kiv_appl_test::WriteProject(m_folder, file, source);
        m_appl.NewProject();
        EXPECT_TRUE(m_appl.LoadProject(path)) << CRunLog::Joined();
        EXPECT_TRUE(m_appl.CompileProject()) << CRunLog::Joined() << kiv_appl_test::Dump(m_appl);
        CRunLog::Clear();
        return path;
    }

    // A text run with a fresh start scope and the last-input flag.
    std::string Run(const std::string& text, const std::string& extra = "")
    {
        std::string result;
        m_appl.TransformTextToText(text.c_str(), true, true, extra, result);
        return result;
    }

    // A text run that goes on in the start scope of the run before.
    std::string RunInSameScope(const std::string& text)
    {
        std::string result;
        m_appl.TransformTextToText(text.c_str(), false, true, "", result);
        return result;
    }

    CLanguageGuard m_language;
    CTempFolder m_folder;
    CMVAppl_Cl m_appl{"", true};
};

}  // namespace kiv_run_test
