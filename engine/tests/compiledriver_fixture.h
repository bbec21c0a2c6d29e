// Test-only: an engine over a project written as a readable source, with its
// tokens' expressions computed and its compile store prepared for a start
// production, and one-line dumps of what the compile store holds.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "engine/engine.h"
#include "engine/tests/engine_fixture.h"
#include "foundation/language.h"
#include "grammar/production_link.h"
#include "project/mvappldata.h"
#include "project/tokenregex.h"
#include "tests/support/language_guard.h"
#include "tests/support/projectsource.h"

class CompileDriverFixture : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentLanguage(ELanguage::English); }

    // Reads `source` as the project "conv" and makes the engine over it.
    void Load(const std::string& source, bool actions = true)
    {
        const SProjectSource read = ReadProjectSource(source, "conv");
        ASSERT_TRUE(read.errors.empty())
            << read.errors.front().line << ": " << read.errors.front().text;
        m_setup = std::make_unique<kiv_engine_test::SEngineSetup>(read.file, actions);
        m_setup->engine->SetProgress(nullptr, m_pCompilerProgress, nullptr);
        CMVApplData& project = *m_setup->project;
        ASSERT_TRUE(ComputeAllRegexTexts(project.GetTokensBegin(), project.GetTokensEnd(),
                                         m_setup->errors, true))
            << Diagnostics();
    }
    // `Load`, then the store prepared for the production `start`.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): source then start, as a project reads
    void Start(const std::string& source, const std::string& start, bool actions = true)
    {
        ASSERT_NO_FATAL_FAILURE(Load(source, actions));
        ASSERT_NE(Prod(start), nullptr) << start;
        Engine().InitParserData(Prod(start));
    }

    // `Start`, then the start scope a compilation opens: the interpreter's
    // name oracle that script code is compiled with.
    void Open(const std::string& source, const std::string& start, bool actions = true)
    {
        ASSERT_NO_FATAL_FAILURE(Start(source, start, actions));
        ASSERT_TRUE(Engine().NewStartScope(false, false, actions, nullptr)) << Diagnostics();
    }

    // `Open`, then the whole compilation from `start`; its answer.
    bool Compile(const std::string& source, const std::string& start)
    {
        Open(source, start);
        if (::testing::Test::HasFatalFailure()) return false;
        return Engine().ParseContextProduction(Prod(start));
    }
    // The diagnostics whose text is `text`.
    int Count(const std::string& text)
    {
        int n = 0;
        for (auto it = Errors().ErrorBegin(); it != Errors().ErrorEnd(); ++it)
            if (it->GetErrorString() == text) ++n;
        return n;
    }

    CEngine_Cl& Engine() { return *m_setup->engine; }
    CCoData& Store() { return Engine().GetCoData(); }
    CMVErrorData& Errors() { return m_setup->errors; }
    CProduction_LINK* Prod(const std::string& name)
    {
        return m_setup->project->FindProduction(name);
    }
    std::string Diagnostics() const
    {
        return m_setup ? kiv_engine_test::Dump(m_setup->errors) : std::string();
    }

    // Reads the start production "s" as the compile's first pass does, then
    // the productions it calls: one level of them, or with `allLevels` every
    // level until none is left to read. Fails the test where a read fails.
    void ReadStartAndCalls(bool allLevels = false)
    {
        Store().Register(Prod("s"));
        ASSERT_TRUE(Engine().ParseProduction(Prod("s"), false, 0)) << Diagnostics();
        if (!allLevels) {
            ASSERT_TRUE(Engine().ParseContextSubProduction(false, 0)) << Diagnostics();
            return;
        }
        while (Store().HasTempLinks())
            ASSERT_TRUE(Engine().ParseContextSubProduction(false, 0)) << Diagnostics();
    }

    // Every numbered production as "name number", by number: "s1 a2".
    std::string Numbers()
    {
        std::string text;
        for (const auto& [number, link] : Store().LinksByNumber())
            text += (text.empty() ? "" : " ") + link->GetName() + std::to_string(number);
        return text;
    }
    // The productions registered in the actual sub-grammar, in order.
    std::string Registered()
    {
        std::string text;
        for (CProduction_LINK* link : Store().LinkVals())
            text += (text.empty() ? "" : " ") + link->GetName();
        return text;
    }
    // The productions the actual sub-grammar registered by name.
    std::string RegisteredByName()
    {
        std::string text;
        for (const auto& entry : Store().LookAheadLinks())
            text += (text.empty() ? "" : " ") + entry.first;
        return text;
    }
    // The store's systems: "name:type", in name order.
    std::string Systems()
    {
        std::string text;
        for (const auto& [name, system] : Store().LexicalStates())
            text += (text.empty() ? "" : " ") + name + ":" + std::to_string(system.second);
        return text;
    }
    // The names that the store's `range` of (name, production) entries holds.
    template <class Range>
    static std::string Names(Range range)
    {
        std::string text;
        for (const auto& entry : range) text += (text.empty() ? "" : " ") + entry.first;
        return text;
    }

    CLanguageGuard m_language;
    std::unique_ptr<kiv_engine_test::SEngineSetup> m_setup;
    // The compiler progress `Load` hands to the engine; null: its own.
    CCompilerProgressAbstr* m_pCompilerProgress = nullptr;
};
