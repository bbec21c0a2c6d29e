// Fuzz target: script code through `CMVMachine` and the interpreter plug-in,
// as the engine runs an action: parsed, type-checked in one scope, executed
// in another, with a parse state behind xState and out.
//
// The input is the code text. Runs are bounded the way a host bounds them:
// the continue function stops a run after a budget of questions, so loops
// and recursion end with the interpreter's stop error; the budget counts
// questions, not time, so that a run made slow by the interpreter itself
// still shows as a hang under the fuzzer's time-out. Memory is
// bounded by the runner (libFuzzer's -malloc_limit_mb, the replay's largest
// allocation).
// Expected: interpreter errors and the runtime's messages (`morva::CMV_Message`
// and its family) and the engine's `CWhatError`s. Anything else escaping, a
// crash, a hang past the budget, a leak or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "foundation/whaterror.h"
#include "foundation/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/scopes.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/message.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"

namespace {

// One run may ask this often before the host says stop (the interpreter
// asks once per 64 loop passes or calls).
constexpr int kQuestionBudget = 1024;

int g_questionsLeft = 0;

bool Continue() { return --g_questionsLeft > 0; }

// The tokens of the state's input " iff i".
const morva::symbol<char>* Symbol(int32_t id)
{
    static const morva::symbol<char> table[] = {
        morva::kFixedSymbols<char>[0], morva::kFixedSymbols<char>[1], morva::kFixedSymbols<char>[2],
        morva::kFixedSymbols<char>[3], morva::kFixedSymbols<char>[4], morva::kFixedSymbols<char>[5],
        morva::kFixedSymbols<char>[6], {7, true, "iff", "iff", 1 },  {8, true, "i", "i", 1 },
    };
    return id >= 0 && id <= 8 ? &table[id] : nullptr;
}

// A parse state over a short input whose first token has been accepted, so
// that xState has a token, a position and an output.
class CRunState {
public:
    CRunState() : m_plugin(&m_output), m_state(&m_plugin, kInput, kInput + sizeof(kInput) - 1)
    {
        m_blanks.SetChars(" ");
        for (int32_t id : {7, 8}) {
            m_literals.AddSymbol(Symbol(id));
            m_all.AddToken(id);
        }
        m_state.SetSymbolCallback(Symbol);
        m_state.SetScanner(&m_all, 0, nullptr);
        if (m_state.GetNext(0) == 7) m_state.Accept(false);
    }
    morva::CMV_ParseState<char>& State() { return m_state; }

private:
    static constexpr char kInput[] = " iff i";
    std::ostringstream m_output;
    morva::CMV_ParseStatePlugin<char> m_plugin;
    morva::CMV_IgnoreScanner<char> m_blanks;
    morva::CMV_LiteralScanner<char> m_literals{false};
    morva::CMV_Scanner<char> m_all{&m_blanks, &m_literals, nullptr, false, false, false, -1};
    morva::CMV_ParseState<char> m_state;
};

void Run(const std::string& code)
{
    CMVMachine::InitInterpreter();
    CRunState state;
    CMVMachine::SetState(&state.State());
    try {
        CMVMachineCallable machine;
        machine.Parse(code, nullptr);
        itp::CScopeLocal checkScope(CMVMachine::StaticGetClassScope());
        (void)machine.CheckBodyTypes(&checkScope);
        itp::CScopeLocal runScope(CMVMachine::StaticGetClassScope());
        (void)machine.Execute(&runScope);
    } catch (const morva::CMV_Message&) {
    } catch (const CWhatError&) {
    }
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
}

}  // namespace

// The plug-in is bound once, before the first input, so that what its
// loading allocates for the rest of the process is no input's leak.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CMVMachine::LoadInterpreter("1.7.5", kInterpreterLibrary, &Continue);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_questionsLeft = kQuestionBudget;
    Run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
