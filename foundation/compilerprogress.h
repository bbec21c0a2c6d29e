// The compiler progress: the interface `CCompilerProgressAbstr` through which
// a compilation shows what it is doing and asks whether to go on, the
// and the library's own command-line object `CCompilerProgress_CL`. Which
// object a compilation asks is the application's choice: the application
// object hands it to its engine, which hands it to the analysis.
//
// The command-line object shows nothing and writes a trace entry for every
// call. Its `TestContinue` and `Step` ask the host's continue function
// (handed to it with `SetContinuePtr`), when one is set, at every
// `kCompileQuestionsPerHostQuestion`-th call, and a stop answer ends the
// compilation at once with `CUserAbort`: the compile driver reports it as the
// compilation's error and clears the project, so no half-analysed graph is
// left. Otherwise it answers "go on" (and "running"). Callers raise
// `CUserAbort` themselves on a stop answer of another progress object.
// Ownership: each application object owns a command-line object of its own
// (it counts the questions to its host); an object handed to an application
// stays its installer's. Not thread-safe: the engine runs on its caller's
// thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/continuefunction.h"

class CCompilerProgressAbstr {
public:
    // The virtual operations, in this order.
    virtual ~CCompilerProgressAbstr();
    virtual void SetStartrule(const std::string& name) = 0;
    virtual void SetMainProcTitle(const std::string& title) = 0;
    virtual void SetSubProcTitle(const std::string& title) = 0;
    // The production being compiled and the kind of its sub-grammar.
    virtual void SetCurProduction(const std::string& name, int32_t kind) = 0;
    // False: stop.
    virtual bool GetContinue() const = 0;
    virtual bool TestContinue() = 0;
    virtual bool Step() = 0;
    virtual bool IsRunning() = 0;
    virtual void SetContinuePtr(ContinueFn function) = 0;
    virtual void SetAbortCaption(const std::string& caption) = 0;
    // Nothing in the interface.
    virtual void Show();
    virtual void Close();
};

// Questions of a compilation for one question to the host: a compilation
// asks once per rule of every pass, so a long one asks the host every few
// hundred rules, and one of a few rules not at all.
inline constexpr int kCompileQuestionsPerHostQuestion = 256;

class CCompilerProgress_CL : public CCompilerProgressAbstr {
public:
    CCompilerProgress_CL();
    ~CCompilerProgress_CL() override;
    void SetStartrule(const std::string& name) override;
    void SetMainProcTitle(const std::string& title) override;
    void SetSubProcTitle(const std::string& title) override;
    void SetCurProduction(const std::string& name, int32_t kind) override;
    bool GetContinue() const override;
    bool TestContinue() override;
    bool Step() override;
    bool IsRunning() override;
    void SetContinuePtr(ContinueFn function) override;
    void SetAbortCaption(const std::string& caption) override;
    void Show() override;
    void Close() override;

private:
    // One question of the compilation; at every n-th, the host's.
    void AskHost();

    ContinueFn m_continue = nullptr;  // the host's, not owned; null: never asked
    int m_questionsLeft = kCompileQuestionsPerHostQuestion;  // until the host is asked again
};
