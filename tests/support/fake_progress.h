// Test-only: a compiler progress and a run progress that record their calls
// and answer as told, and a guard that hands a run progress to a parse
// state's run for one scope (a compiler progress is handed to the analysis,
// the visitor, the engine or the application object that asks it).
// The previous progress comes back when the guard ends, also after a failed
// assertion; the fake is the test's, the guard owns nothing.
// Not for engine code.
#pragma once

#include <string>
#include <vector>

#include "foundation/compilerprogress.h"
#include "foundation/progress.h"
#include "grammar/parsestate.h"

class CFakeCompilerProgress : public CCompilerProgressAbstr {
public:
    bool m_bContinue = true;            // the answer of GetContinue, TestContinue and Step
    bool m_bRunning = false;            // the answer of IsRunning
    std::vector<std::string> m_vCalls;  // one entry per call: name, and its text when it has one

    void SetStartrule(const std::string& name) override
    {
        m_vCalls.push_back("SetStartrule " + name);
    }
    void SetMainProcTitle(const std::string& title) override
    {
        m_vCalls.push_back("SetMainProcTitle " + title);
    }
    void SetSubProcTitle(const std::string& title) override
    {
        m_vCalls.push_back("SetSubProcTitle " + title);
    }
    void SetCurProduction(const std::string& name, int32_t kind) override
    {
        m_vCalls.push_back("SetCurProduction " + name + " " + std::to_string(kind));
    }
    bool GetContinue() const override { return m_bContinue; }
    bool TestContinue() override
    {
        m_vCalls.push_back("TestContinue");
        return m_bContinue;
    }
    bool Step() override
    {
        m_vCalls.push_back("Step");
        return m_bContinue;
    }
    bool IsRunning() override
    {
        m_vCalls.push_back("IsRunning");
        return m_bRunning;
    }
    void SetContinuePtr(ContinueFn) override { m_vCalls.push_back("SetContinuePtr"); }
    void SetAbortCaption(const std::string& caption) override
    {
        m_vCalls.push_back("SetAbortCaption " + caption);
    }
    void Show() override { m_vCalls.push_back("Show"); }
    void Close() override { m_vCalls.push_back("Close"); }
};

// Test-only: a run progress that records its calls, runs while told and
// answers stop at the n-th `Step`; a guard installs it for one scope.
class CFakeRunProgress : public CProgressAbstr {
public:
    bool m_bRunning = true;             // the answer of IsRunning
    bool m_bContinue = true;            // the answer of GetContinue
    int m_nStopAtStep = 0;              // 1-based Step call that answers stop; 0 never
    int m_nSteps = 0;                   // Step calls so far
    std::vector<std::string> m_vCalls;  // one entry per GetContinue, Step and TestContinue

    void SetCaption(const std::string&) override {}
    void RefreshTotalProcTitle(const std::string&) override {}
    void SetUseOnlyTotalPosition(bool) override {}
    bool GetContinue() const override
    {
        const_cast<CFakeRunProgress*>(this)->m_vCalls.push_back("GetContinue");
        return m_bContinue;
    }
    bool TestContinue() override
    {
        m_vCalls.push_back("TestContinue");
        return m_bContinue;
    }
    bool Step(int32_t) override
    {
        m_vCalls.push_back("Step");
        return ++m_nSteps != m_nStopAtStep;
    }
    void SetReady() override {}
    void FreezeMin() override {}
    bool IsRunning() override { return m_bRunning; }
    int32_t GetTotalMax() override { return 100; }
    void SetContinuePtr(ContinueFn) override {}
    void SetAbortCaption(const std::string&) override {}
    void SetFeed(CProgressFeed*, int32_t) override {}
};

// Reports of the run on `state` (and its sub-parses) go to `progress`,
// counted from 0 percent.
class CRunProgressInstall {
public:
    CRunProgressInstall(const CMVParseState<char>& state, CProgressAbstr& progress)
        : m_run(state.Run()), m_pPrevious(m_run.progress), m_nPercent(m_run.percent)
    {
        m_run.progress = &progress;
        m_run.percent = 0;
    }
    ~CRunProgressInstall()
    {
        m_run.progress = m_pPrevious;
        m_run.percent = m_nPercent;
    }
    CRunProgressInstall(const CRunProgressInstall&) = delete;
    CRunProgressInstall& operator=(const CRunProgressInstall&) = delete;

private:
    SRunShared& m_run;
    CProgressAbstr* m_pPrevious;
    int32_t m_nPercent;
};
