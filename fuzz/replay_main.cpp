// Runs saved inputs through a fuzz target without a fuzzing engine, so the
// ordinary test build replays every seed and regression input.
//   <target>_replay PATH...
// Each PATH is a file or a folder (every regular file below it, in name order);
// a missing folder counts as empty, so a target without regression inputs
// still replays its seeds. A finding shows itself as it does under the fuzzer:
// a sanitizer report, an abort or an uncaught exception ends the process.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#if defined(__SANITIZE_ADDRESS__)
// The memory limit of a replay, as -malloc_limit_mb is the fuzzer's: a single
// allocation above it is reported as a finding, not left to exhaust the machine.
// ASAN_OPTIONS given to the process still win.
extern "C" const char* __asan_default_options()
{
    return "max_allocation_size_mb=1024:allocator_may_return_null=0";
}
#endif
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& path)
{
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        files.push_back(path);
    } else if (fs::is_directory(path, error)) {
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& file : InputsOf(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 2;
            }
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
            std::fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), bytes.size());
            // A zero-length input still gets a valid address, as under libFuzzer.
            static const uint8_t kEmpty = 0;
            LLVMFuzzerTestOneInput(
                bytes.empty() ? &kEmpty : reinterpret_cast<const uint8_t*>(bytes.data()),
                bytes.size());
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
