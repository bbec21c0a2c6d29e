// Test-only: a compiler progress that records its calls and answers as told,
// and a guard that installs one as the process-wide compiler progress for
// one scope.
// The previous progress comes back when the guard ends, also after a failed
// assertion; the fake is the test's, the guard owns nothing.
// Not for engine code.
#pragma once

#include <string>
#include <vector>

#include "engine/compilerprogress.h"

class CFakeCompilerProgress : public CCompilerProgressAbstr {
public:
    bool m_bContinue = true;  // the answer of GetContinue, TestContinue and Step
    bool m_bRunning = false;  // the answer of IsRunning
    std::vector<std::string> m_vCalls;  // one entry per call: name, and its text when it has one

    void SetStartrule(const std::string& name) override { m_vCalls.push_back("SetStartrule " + name); }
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

class CCompilerProgressInstall {
public:
    explicit CCompilerProgressInstall(CCompilerProgressAbstr& progress)
        : m_pPrevious(SetCompilerProgress(&progress))
    {
    }
    ~CCompilerProgressInstall() { SetCompilerProgress(m_pPrevious); }
    CCompilerProgressInstall(const CCompilerProgressInstall&) = delete;
    CCompilerProgressInstall& operator=(const CCompilerProgressInstall&) = delete;

private:
    CCompilerProgressAbstr* m_pPrevious;
};
