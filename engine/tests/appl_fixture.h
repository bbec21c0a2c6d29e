// Test-only: project files for the application object, written from
// readable sources into a temporary folder, and recorders for the host
// callbacks.
//
// The callbacks are plain function pointers, so what they receive goes into
// process-wide lists; `CCallbackLog::Clear` empties them at the start of a
// test. `CTestAppl` is an application object whose virtual `NewEngine`
// counts its calls and can raise an exception after it made the engine, and
// which can be handed a preprocessor child.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/appl.h"
#include "foundation/mverror.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace kiv_appl_test {

// The project file of `source`, written to `relativePath` in `folder`
// (whose sub-folders must exist); answers its full path.
inline std::string WriteProject(const CTempFolder& folder, const std::string& relativePath,
                                std::string_view source)
{
    const SProjectSource read = ReadProjectSource(source, "Project");
    EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors.front().text);
    return folder.Write(relativePath, CMvpWriter().ProjectFile(read.file).Bytes());
}

// What the host callbacks received, in order.
struct CCallbackLog {
    static std::vector<std::string>& Exceptions()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Clear() { Exceptions().clear(); }
    static void OnException(const char* text) { Exceptions().emplace_back(text); }
};

// Distinct do-nothing callbacks, one per kind, to see where a pointer went.
inline void BeginDocument(const char*) {}
inline void EndDocument() {}
inline void EnterProduction(const char*, int32_t) {}
inline void ExitProduction() {}
inline void AcceptToken(const char*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
inline void BeginBranch(const char*, int32_t) {}
inline void EndBranch() {}
inline void ParserMessage(const char*, int32_t, int32_t, const char*, const char*, int32_t, int32_t)
{}
inline void FileSuccess(const char*, const char*, const char*) {}
inline void FileError(const char*, const char*, const char*) {}

// The nine callbacks an engine holds, as opaque addresses, for comparison.
inline std::vector<const void*> EngineCallbacks(CEngine_Cl& engine)
{
    const auto address = [](auto fn) { return reinterpret_cast<const void*>(fn); };
    CEngine_Cl::ParseState& state = engine.GetParseState();
    return {address(engine.GetOnBeginDocument()),  address(engine.GetOnEndDocument()),
            address(state.GetOnEnterProduction()), address(state.GetOnExitProduction()),
            address(state.GetOnAcceptToken()),     address(state.GetOnBeginBranch()),
            address(state.GetOnEndBranch()),       address(engine.GetOnParserMessage()),
            address(engine.GetOnException())};
}

// The same nine in the same order, as `SetAllEngineCallbacks` sets them.
inline std::vector<const void*> TestCallbacks()
{
    const auto address = [](auto fn) { return reinterpret_cast<const void*>(fn); };
    return {address(&BeginDocument),  address(&EndDocument),   address(&EnterProduction),
            address(&ExitProduction), address(&AcceptToken),   address(&BeginBranch),
            address(&EndBranch),      address(&ParserMessage), address(&CCallbackLog::OnException)};
}

inline void SetAllEngineCallbacks(CMVAppl_Cl& appl)
{
    appl.SetOnBeginDocument(&BeginDocument);
    appl.SetOnEndDocument(&EndDocument);
    appl.SetOnEnterProduction(&EnterProduction);
    appl.SetOnExitProduction(&ExitProduction);
    appl.SetOnAcceptToken(&AcceptToken);
    appl.SetOnBeginBranch(&BeginBranch);
    appl.SetOnEndBranch(&EndBranch);
    appl.SetOnParserMessage(&ParserMessage);
    appl.SetOnException(&CCallbackLog::OnException);
}

// An application object that tells when it is destroyed.
class CWatchedAppl : public CMVAppl_Cl {
public:
    explicit CWatchedAppl(bool* destroyed)
        : CMVAppl_Cl("Preprocessor", true), m_destroyed(destroyed)
    {}
    ~CWatchedAppl() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class CTestAppl : public CMVAppl_Cl {
public:
    CTestAppl() : CMVAppl_Cl("", true) {}

    void NewEngine() override
    {
        ++m_newEngines;
        CMVAppl_Cl::NewEngine();
        if (m_afterNewEngine) m_afterNewEngine();
    }

    // A child as a preprocessing run leaves it; `destroyed` turns true when it goes.
    void GiveChild(bool* destroyed) { m_preprocessor = std::make_unique<CWatchedAppl>(destroyed); }

    int m_newEngines = 0;
    std::function<void()> m_afterNewEngine;  // run after each new engine, may throw
};

// One diagnostic per line: text, rule name, positions, field, page, level.
inline std::string Dump(const CMVAppl_Cl& appl)
{
    std::string text;
    for (int32_t i = 0; i < appl.GetErrorCount(); ++i) {
        const CMVError& e = appl.GetError(i);
        text += "[" + e.GetErrorString() + " | " + e.GetRulename() + " @" +
                std::to_string(e.GetStartPos()) + "-" + std::to_string(e.GetEndPos()) + " f" +
                std::to_string(e.GetField()) + " p" + std::to_string(e.GetPage()) + " l" +
                std::to_string(e.GetDgnLevel()) + "]\n";
    }
    return text;
}

// The state numbers as a list, e.g. "0 1 9".
inline std::string States(const CMVAppl_Cl& appl)
{
    std::string text;
    const CApplState& state = appl.GetState();
    for (int32_t n = state.First(); n >= 0; n = state.Next(n))
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

// The smallest project that compiles: "conv" reads "a b".
inline constexpr const char* kConv = R"([options]
IgnoreChars = " "

[token A]
"a"

[token B]
"b"

[production conv]
A B
)";

}  // namespace kiv_appl_test
