// The run-time progress: the interface `CProgressAbstr` through which a
// transformation reports how far it got and asks whether to go on, the
// and the library's own command-line object `CProgress_CL`. Which object a
// run reports to is the application's choice: the application object hands
// it to its engine, whose run-time parse state carries it.
//
// A host program may bring its own display; the command-line object shows
// nothing, writes a trace entry for every call and always answers "go on",
// so with it no run is ever stopped. Callers raise `CUserAbort` themselves
// when an answer says stop.
// Ownership: the shared command-line object lives in static storage from
// library start-up to exit; it holds no state, so every application may use
// it. An object handed to an application stays its installer's.
// Not thread-safe: the engine runs on its caller's thread.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/continuefunction.h"

class CProgressFeed;

class CProgressAbstr {
public:
    // The virtual operations, in this order.
    virtual ~CProgressAbstr();
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void RefreshTotalProcTitle(const std::string& title) = 0;
    virtual void SetUseOnlyTotalPosition(bool value) = 0;
    // False: stop.
    virtual bool GetContinue() const = 0;
    virtual bool TestContinue() = 0;
    // Reports one percent more; false: stop.
    virtual bool Step(int32_t amount) = 0;
    virtual void SetReady() = 0;
    virtual void FreezeMin() = 0;
    virtual bool IsRunning() = 0;
    virtual int32_t GetTotalMax() = 0;
    virtual void SetContinuePtr(ContinueFn function) = 0;
    virtual void SetAbortCaption(const std::string& caption) = 0;
    virtual void SetFeed(CProgressFeed* feed, int32_t ratio) = 0;
    // Nothing in the interface.
    virtual void Show();
    virtual void Close();
};

class CProgress_CL : public CProgressAbstr {
public:
    CProgress_CL();
    ~CProgress_CL() override;
    void SetCaption(const std::string& caption) override;
    void RefreshTotalProcTitle(const std::string& title) override;
    void SetUseOnlyTotalPosition(bool value) override;
    bool GetContinue() const override;
    bool TestContinue() override;
    bool Step(int32_t amount) override;
    void SetReady() override;
    void FreezeMin() override;
    bool IsRunning() override;
    int32_t GetTotalMax() override;
    void SetContinuePtr(ContinueFn function) override;
    void SetAbortCaption(const std::string& caption) override;
    void SetFeed(CProgressFeed* feed, int32_t ratio) override;
    void Show() override;
    void Close() override;
};

// The command-line object, shared: it keeps nothing between calls.
CProgressAbstr& CommandLineRunProgress();

// Whether `progress` is the command-line object and writes no trace line:
// then no progress question leaves a trace or stops a run, and a run may
// ask it only where a new percent is to be reported.
bool IsQuietRunProgress(const CProgressAbstr& progress);
