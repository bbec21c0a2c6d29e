/*
 * Turns a command line into one packed project file and reports failures as text on the error
 * stream plus a result code. The arguments are parsed first, so a wrong command line ends the run
 * before any file is opened. The source is then read whole into memory, compared with the output
 * by file identity, and parsed under a database name taken from its file name. Only a parse
 * without errors goes on to the writer, whose bytes reach the output in one atomic write.
 */
#include "tools/packer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include "persistence/engineversion.h"
#include "tests/support/mvp_writer.h"
#include "tests/support/projectsource.h"
#include "tools/atomicfile.h"

namespace {

constexpr char kUsage[] = "usage: morvane-pack SOURCE [-o OUTPUT]";
constexpr char kProjectExtension[] = ".mvp";
constexpr char kHelp[] =
    "  SOURCE       the project source (.mvs)\n"
    "  -o OUTPUT    the project file to write (default: SOURCE with the extension .mvp)\n"
    "  -h, --help   print this text\n"
    "  --version    print the version\n"
    "Exit codes: 0 packed, 1 a source error or a file that cannot be read or written,\n"
    "2 wrong usage.\n";

struct SArguments {
    bool help = false;
    bool version = false;
    std::string source;
    std::string output;  // the default output when not given
};

// Always gives WrongUsage, so that RunPacker can report and leave in one statement; ParseArguments
// drops the result and signals the error by an empty optional.
EPackResult UsageError(std::ostream& err, const std::string& text)
{
    err << "morvane-pack: " << text << " (" << kUsage << ")\n";
    return EPackResult::WrongUsage;
}

// The arguments, or empty after a usage error was reported.
std::optional<SArguments> ParseArguments(const std::vector<std::string>& arguments,
                                         std::ostream& err)
{
    auto wrong = [&err](const std::string& text) {
        UsageError(err, text);
        return std::optional<SArguments>();
    };
    SArguments parsed;
    bool haveSource = false;
    bool haveOutput = false;
    // The scan runs to the end before help or version is honoured: `--help a b` is still a usage
    // error, because of the second SOURCE.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "-o") {
            if (haveOutput) return wrong("-o given twice");
            if (i + 1 >= arguments.size()) return wrong("-o needs an OUTPUT");
            // The next word is taken whatever it looks like and is then skipped by the loop: `-o
            // -h` makes `-h` the OUTPUT and does not ask for help.
            parsed.output = arguments[++i];
            haveOutput = true;
        } else if (argument == "--help" || argument == "-h") {
            parsed.help = true;
        } else if (argument == "--version") {
            parsed.version = true;
        } else if (argument.size() > 1 && argument.front() == '-') {
            // A lone `-` fails the length test above and so counts as a SOURCE, which ReadFile
            // opens as an ordinary file name.
            return wrong("unknown option " + argument);
        } else if (haveSource) {
            return wrong("more than one SOURCE: " + argument);
        } else {
            parsed.source = argument;
            haveSource = true;
        }
    }
    if (parsed.help || parsed.version) return parsed;
    if (!haveSource) return wrong("no SOURCE given");
    if (!haveOutput) {
        // Only the last extension is replaced: `a.b.mvs` gives `a.b.mvp`, and `dir/shop` gives
        // `dir/shop.mvp`.
        parsed.output = std::filesystem::path(parsed.source).replace_extension(kProjectExtension);
    }
    if (parsed.output.empty()) return wrong("empty OUTPUT");
    return parsed;
}

// The whole file, or empty with the reason in `error`.
std::optional<std::string> ReadFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            // A signal came before any byte was read, so repeating the call loses nothing.
            if (errno == EINTR) continue;
            // The reason is taken before the close, which may change errno.
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

EPackResult RunPacker(const std::vector<std::string>& arguments, std::ostream& err)
{
    return RunPacker(arguments, err, std::cout);
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): errors, then output, as numbered
EPackResult RunPacker(const std::vector<std::string>& arguments, std::ostream& err,
                      std::ostream& out)
{
    const std::optional<SArguments> parsed = ParseArguments(arguments, err);
    if (!parsed) return EPackResult::WrongUsage;
    const SArguments& args = *parsed;
    if (args.help) {
        out << kUsage << "\n" << kHelp;
        return EPackResult::Packed;
    }
    if (args.version) {
        out << "morvane-pack " << engine_version::kMajor << "." << engine_version::kMinor << "."
            << engine_version::kRelease << "\n";
        return EPackResult::Packed;
    }

    std::string error;
    const std::optional<std::string> text = ReadFile(args.source, error);
    if (!text) {
        err << args.source << ": cannot read: " << error << "\n";
        return EPackResult::Failed;
    }
    // The default output of "x.mvp" is the source itself; packing would
    // replace the only copy of the text.
    std::error_code ignored;
    // This compares the files and not the spelling of their paths, so a link to the source is
    // caught too. An OUTPUT that does not exist yet gives false, with no exception, and the run
    // goes on.
    if (std::filesystem::equivalent(args.source, args.output, ignored)) {
        return UsageError(err, "the OUTPUT " + args.output + " is the SOURCE itself");
    }

    // `dir/shop.mvs` gives the name `shop`.
    const std::string databaseName = std::filesystem::path(args.source).stem().string();
    const SProjectSource source = ReadProjectSource(*text, databaseName);
    // All errors found are printed before the run fails, so one run shows them together.
    for (const SSourceError& e : source.errors) {
        err << args.source << ":" << e.line << ": error: " << e.text << "\n";
    }
    if (!source.errors.empty()) return EPackResult::Failed;

    const std::string reason =
        WriteFileAtomically(args.output, CMvpWriter().ProjectFile(source.file).Bytes());
    if (!reason.empty()) {
        err << args.output << ": cannot write: " << reason << "\n";
        return EPackResult::Failed;
    }
    return EPackResult::Packed;
}
