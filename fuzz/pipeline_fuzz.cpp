// Fuzz target: the whole pipeline as a host drives it. A project source
// (options, tokens, productions, script elements) is read and packed with the
// project's own writer, loaded and compiled by the application object and,
// when it compiles, run over an input text with a fresh start scope.
//
// The input is the project source, then a line "%%", then the text to
// transform; without that line the text is empty. The option "Preprocessor"
// is dropped from the project, so that a run never loads a project file the
// fuzzer names (a device or any file of the machine).
// Budgets: compilations and runs ask the continue function, which stops them
// after a number of questions (counted, not timed, so that a slow step still
// shows as a hang under the fuzzer's time-out); memory is bounded by the
// runner (libFuzzer's -malloc_limit_mb, the replay's largest allocation).
// Expected: refused sources, failed compilations and runs, reported through
// the callbacks. Anything escaping, a crash, a hang, a leak or a sanitizer
// report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/appl.h"
#include "foundation/continuefunction.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tests/support/temp_folder.h"

namespace {

// One compilation or run may ask this often before the host says stop.
constexpr int kQuestionBudget = 4096;

int g_questionsLeft = 0;

bool Continue() { return --g_questionsLeft > 0; }

// The folder of the packed project, one for the process.
const CTempFolder& Folder()
{
    static const CTempFolder folder;
    return folder;
}

void Run(std::string_view data)
{
    constexpr std::string_view kSeparator = "\n%%\n";
    const size_t split = data.find(kSeparator);
    const std::string_view source = data.substr(0, split);
    const std::string input(split == std::string_view::npos
                                ? std::string_view()
                                : data.substr(split + kSeparator.size()));

    SProjectSource read = ReadProjectSource(source, "fuzz");
    if (!read.errors.empty()) return;
    for (SSectionFields& section : read.file.options)
        for (auto option = section.options.begin(); option != section.options.end();)
            option = option->key == "Preprocessor" ? section.options.erase(option) : option + 1;
    const std::string path =
        Folder().Write("fuzz.mvp", CMvpWriter().ProjectFile(read.file).Bytes());

    CMVAppl_Cl appl("", true);
    appl.SetContinueFunction(&Continue);
    appl.NewProject();
    g_questionsLeft = kQuestionBudget;
    if (!appl.LoadProject(path) || !appl.CompileProject()) return;
    g_questionsLeft = kQuestionBudget;
    std::string result;
    appl.TransformTextToText(input.c_str(), /*newScope=*/true, /*lastInput=*/true, "", result);
}

}  // namespace

// The plug-in is bound by a first compilation before the first input, so that
// what its loading keeps for the rest of the process is no input's leak.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Run("[options]\nStartrule = S\n[production S]\n\"a\" {{ out << 1; }} EOF\n%%\na");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
