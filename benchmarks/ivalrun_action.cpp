// Cost of one typical script action run through the interpreter plug-in: a
// few string and integer operations and one `out <<`, on a parse state that
// has accepted a token. Not a test: run the binary to see the time per action.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>

#include "interpreter/continuefunction.h"
#include "interpreter/machinecallable.h"
#include "interpreter/scopes.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/pstate.h"
#include "runtime/pstateplugin.h"
#include "runtime/symbol.h"

namespace {

const morva::symbol<char> kWord{7, true, "word", "word", 1};

const morva::symbol<char>* LookupSymbol(int32_t) { return &kWord; }

void TypicalAction(benchmark::State& bench)
{
    std::ostringstream output;
    morva::CMV_ParseStatePlugin<char> plugin(&output);
    const char* input = "word";
    morva::CMV_ParseState<char> state(&plugin, input, input + std::strlen(input));
    morva::CMV_IgnoreScanner<char> blanks;
    morva::CMV_LiteralScanner<char> literals{false};
    literals.AddSymbol(LookupSymbol(7));
    morva::CMV_Scanner<char> scanner{&blanks, &literals, nullptr, false, false, false, -1};
    scanner.AddToken(7);
    state.SetScanner(&scanner, 0, nullptr);
    state.GetNext(0);
    state.Accept(false);

    SetContinueFunction(nullptr);
    CMVMachine::LoadInterpreter("1.7.5");
    CMVMachine::InitInterpreter();
    CMVMachine::SetState(&state);
    CMVMachineCallable action;
    action.Parse(
        "{ str s = xState.str(); int n = s.size() * 2 + 1; s += \"_x\"; "
        "if (n > 3) out << s << ':' << n << endl; }",
        nullptr);
    itp::CScopeLocal scope(CMVMachine::StaticGetClassScope());
    action.CheckBodyTypes(&scope);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(action.Execute(&scope));
        if (output.tellp() > (1 << 20)) output.str(std::string());
    }
    CMVMachine::SetState(static_cast<morva::CMV_ParseStateAbs<char>*>(nullptr));
}
BENCHMARK(TypicalAction);

}  // namespace
