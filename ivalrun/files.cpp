#include "ivalrun/files.h"

#include <algorithm>
#include <boost/filesystem.hpp>
#include <limits>
#include <vector>

#include "ivalrun/errors.h"

// The only entry points are the functions of files.h.

namespace ival {

enum class EFileFunction : uint8_t {
    FindFile,         // find_file(dir, name) -> str, "" when none
    Extension,        // extension(p) -> str
    Basename,         // basename(p) -> str: the name without its extension
    SystemComplete,   // system_complete(p) -> str: absolute against the current folder
    ChangeExtension,  // change_extension(p, e) -> str
    Complete,         // complete(p [, base]) -> str: absolute against base (or the current folder)
    FileSize,         // file_size(p) -> unsigned long
    Exists,           // exists(p) -> bool
    IsDirectory,      // is_directory(p) -> bool
    CurrentPath,      // current_path() -> str
};

struct SFileFunction {
    const char* name;
    EFileFunction function;
    uint8_t result;        // type code
    int32_t error;         // the id of the library's failures
    std::size_t required;  // arguments that must be given
    std::size_t maximum;   // arguments that may be given
};

namespace {

namespace fs = boost::filesystem;

constexpr int32_t kEmptyPath = 87;
constexpr int32_t kMustBeRelative = 88;
constexpr int32_t kMustBeAbsolute = 89;
constexpr int32_t kFileMissing = 90;
constexpr int32_t kIsDirectory = 91;

constexpr SFileFunction kFunctions[] = {
    {"find_file", EFileFunction::FindFile, kStr, 76, 2, 2},
    {"extension", EFileFunction::Extension, kStr, 78, 1, 1},
    {"basename", EFileFunction::Basename, kStr, 79, 1, 1},
    {"system_complete", EFileFunction::SystemComplete, kStr, 80, 1, 1},
    {"change_extension", EFileFunction::ChangeExtension, kStr, 81, 2, 2},
    {"complete", EFileFunction::Complete, kStr, 82, 1, 2},
    {"file_size", EFileFunction::FileSize, kULong, 83, 1, 1},
    {"exists", EFileFunction::Exists, kBool, 84, 1, 1},
    {"is_directory", EFileFunction::IsDirectory, kBool, 85, 1, 1},
    {"current_path", EFileFunction::CurrentPath, kStr, 86, 0, 0},
};

// A script path as the library reads it; an empty one is error 87.
fs::path PathOf(const std::string& text, int32_t begin, int32_t end)
{
    if (text.empty()) RaiseError(kEmptyPath, begin, end, "", "");
    std::string native = text;
    std::replace(native.begin(), native.end(), '\\', '/');
    return fs::path(native);
}

// The first file called `name` below `folder`: entries are visited in the
// order of their names, depth first, so the answer never depends on the
// order the file system lists them in. Symbolic links to folders are not
// followed (no cycles).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): folder then name, as a path reads
std::string FindFile(const fs::path& folder, const fs::path& name)
{
    std::vector<fs::path> pending{folder};
    while (!pending.empty()) {
        const fs::path current = pending.back();
        pending.pop_back();
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(current), end; it != end; ++it)
            entries.push_back(it->path());
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries)
            if (entry.filename() == name && !fs::is_directory(fs::symlink_status(entry)))
                return entry.string();
        // Folders go on the stack in reverse, so the first by name is walked first.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (fs::is_directory(fs::symlink_status(*it))) pending.push_back(*it);
    }
    return std::string();
}

void Call(const SFileFunction& function, const std::string* const* arguments, std::size_t count,
          SNum& number, std::string& text, int32_t begin, int32_t end)
{
    auto path = [&](std::size_t i) { return PathOf(*arguments[i], begin, end); };
    switch (function.function) {
    case EFileFunction::FindFile: {
        const fs::path folder = path(0);
        const fs::path name = path(1);
        if (name.is_absolute())
            RaiseError(kMustBeRelative, begin, end, "", "", " : " + name.string());
        if (!fs::is_directory(folder))
            RaiseError(kFileMissing, begin, end, "", "", " : " + folder.string());
        text = FindFile(folder, name);
        return;
    }
    case EFileFunction::Extension:
        text = path(0).extension().string();
        return;
    case EFileFunction::Basename:
        text = path(0).stem().string();
        return;
    case EFileFunction::SystemComplete:
        text = fs::system_complete(path(0)).string();
        return;
    case EFileFunction::ChangeExtension: {
        fs::path changed = path(0);
        changed.replace_extension(fs::path(*arguments[1]));
        text = changed.string();
        return;
    }
    case EFileFunction::Complete: {
        const fs::path base = count > 1 ? path(1) : fs::current_path();
        if (!base.is_absolute())
            RaiseError(kMustBeAbsolute, begin, end, "", "", " : " + base.string());
        text = fs::absolute(path(0), base).string();
        return;
    }
    case EFileFunction::FileSize: {
        const fs::path file = path(0);
        const fs::file_status status = fs::status(file);
        if (!fs::exists(status))
            RaiseError(kFileMissing, begin, end, "", "", " : " + file.string());
        if (fs::is_directory(status))
            RaiseError(kIsDirectory, begin, end, "", "", " : " + file.string());
        const boost::uintmax_t size = fs::file_size(file);
        // Numbers keep 32 bits: a larger size is refused, never cut.
        if (size > std::numeric_limits<uint32_t>::max())
            RaiseError(function.error, begin, end, "file too large for unsigned long",
                       file.string());
        number = MakeInt(static_cast<int64_t>(size), kULong);
        return;
    }
    case EFileFunction::Exists:
        number = MakeBool(fs::exists(path(0)));
        return;
    case EFileFunction::IsDirectory:
        number = MakeBool(fs::is_directory(path(0)));
        return;
    case EFileFunction::CurrentPath:
        text = fs::current_path().string();
        return;
    }
}

}  // namespace

const SFileFunction* FindFileFunction(const std::string& name)
{
    for (const SFileFunction& function : kFunctions)
        if (name == function.name) return &function;
    return nullptr;
}

uint8_t FileFunctionResult(const SFileFunction& function) { return function.result; }

bool FileFunctionTakes(const SFileFunction& function, std::size_t count)
{
    return count >= function.required && count <= function.maximum;
}

void CallFileFunction(const SFileFunction& function, const std::string* const* arguments,
                      std::size_t count, SNum& number, std::string& text, int32_t begin,
                      int32_t end)
{
    try {
        Call(function, arguments, count, number, text, begin, end);
    } catch (const fs::filesystem_error& error) {
        RaiseError(function.error, begin, end, error.code().message(), error.path1().string());
    }
}

}  // namespace ival
