// `CInterpreterCore`: the state of the interpreter that every tree and value
// of one plug-in object shares: the class scope, the host's continue
// function, the run's parse state and output, the script-call depth and the
// shared `void` result.
//
// Invariants: the class scope is the top of every chain the engine builds;
// the call depth counts the script-function calls in progress and never
// exceeds `kMaxCallDepth`, nor do they run the thread's stack low (see
// `kCallNesting`); the void variable is never changed (it is shared
// by every statement that yields no value, so that running one allocates
// nothing).
// Ownership: owned by the plug-in object; the parse state, the oracle and
// the output stream belong to the engine.
// Not the plug-in interface: that is interpreter.h.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <set>
#include <string>

#include "interpreter/continuefunction.h"
#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"
#include "ivalrun/errors.h"


namespace ival {

class CClassScope;

class CInterpreterCore {
public:
    CInterpreterCore();
    ~CInterpreterCore();
    CInterpreterCore(const CInterpreterCore&) = delete;
    CInterpreterCore& operator=(const CInterpreterCore&) = delete;

    CClassScope& GetClassScope() { return *m_classScope; }
    const itp::CVariable& GetVoid() const { return m_void; }

    void SetContinueFunction(ContinueFn function) { m_continue = function; }
    // True when the run may go on; asks the host's function, if any.
    bool AskContinue() const { return m_continue == nullptr || m_continue(); }
    // Counts one loop pass; every `kContinueInterval` passes asks the host
    // and raises error 68 at [begin, end) when it answers stop.
    void CountPass(int32_t begin, int32_t end)
    {
        if (m_continue != nullptr && --m_passesLeft <= 0) CheckContinue(begin, end);
    }
    void CheckContinue(int32_t begin, int32_t end);

    void SetState(morva::CMV_ParseStateAbs<char>* state) { m_state = state; }
    morva::CMV_ParseStateAbs<char>* GetState() const { return m_state; }
    void SetOracle(CMVItp_PStatePlugin* oracle) { m_oracle = oracle; }
    void SetDomDefaultLabel(const std::wstring& label) { m_domDefaultLabel = label; }
    // The stream `out` writes to; raises error 73 at [begin, end) without a run.
    std::ostream& Out(int32_t begin, int32_t end);

    // Productions the project made callable from script code.
    void AddProduction(const std::string& name) { m_productions.insert(name); }
    bool IsProduction(const std::string& name) const { return m_productions.count(name) != 0; }
    // Drops every definition of the previous start scope.
    void Reset();

    // Script-function calls in progress.
    int GetCallDepth() const { return m_callDepth; }

private:
    std::unique_ptr<CClassScope> m_classScope;  // top of every scope chain
    itp::CVariable m_void;                      // shared void result, never changed
    ContinueFn m_continue = nullptr;            // host's question, may be null
    int m_passesLeft = 0;                       // loop passes until the next question
    morva::CMV_ParseStateAbs<char>* m_state = nullptr;  // the run's parse state, borrowed
    CMVItp_PStatePlugin* m_oracle = nullptr;      // the engine's name oracle, borrowed
    std::wstring m_domDefaultLabel;               // the project's DOM default label
    int m_callDepth = 0;                          // script calls in progress
    std::set<std::string> m_productions;          // callable productions by name

    friend class CCallGuard;  // counts m_callDepth
};

// Enters a script call for the lifetime of the guard; raises the limit error
// at [begin, end) beyond `kCallNesting` (too many calls, or too little of
// the thread's stack left).
class [[nodiscard]] CCallGuard {
public:
    CCallGuard(CInterpreterCore& core, int32_t begin, int32_t end)
        : m_level(core.m_callDepth, kCallNesting,
                  [=](const std::string&) { RaiseLimit(kCallNesting, begin, end); })
    {
    }

private:
    utl::CDepthGuard m_level;
};

}  // namespace ival
