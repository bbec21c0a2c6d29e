// File runs of the application object: a source file through the selected
// start rule into a target file, every run reported to `OnFileSuccess` or
// `OnFileError` with the paths as the caller gave them.
//
// A file run reads the whole source into the input text (or has the
// preprocessor project make that text from it), opens a fresh start scope
// when asked, prepares the start, opens the target and executes; the target
// receives the run's output and, after a run that did not finish, the
// incomplete-run banner. A target that cannot be written to the end (a
// failed write, flush or close) fails the run. Text runs and the operations
// both kinds forward to the engine are engine/applrun.cpp.
//
// The target is found as a shell redirect finds it (foundation/outputtarget.h):
// a symbolic link is followed, also a dangling one, and the file it names is
// written while the link stays; a target this user may not write is refused
// with the system's reason before the run. A run that does not append onto
// a regular (or new) target writes a temporary file in the target's folder
// (unnamed where the file system offers one, so that it vanishes with a
// killed process) and puts it over the target when the output is written
// whole, keeping the permissions, owner and group of a target that exists:
// the target holds the old file or a whole output, never half of one, and of
// two runs at once the last one wins whole. A device or a fifo is written in
// place (a fifo's reader is waited for in steps that ask the host's continue
// function). An appending run holds an advisory lock on its target while it
// writes, so the outputs of two appending runs never mix. When the target is
// the run's own source (the same file by device and inode, however the two
// paths are spelt) the source is replaced only after the run succeeded, and
// a failed run leaves it as it was; such a run needs a regular file, holds
// the appending runs' lock on it from before it reads it until the new file
// is in place (an append meanwhile lands on the new file), and fails when
// the source vanished meanwhile or another file was put in its place, which
// then stays. A target that a new file could not replace as a shell redirect
// writes it (a second hard link, an owner or group this process cannot give)
// gets the output's bytes written into it once they are whole. A run that
// the host stopped leaves its target as it was, and so does a run whose
// mapped source another process truncated under it (engine/sourcefaults.h):
// it fails with "the source changed during the run". A failed open, write,
// close or rename is reported with the system's reason.
//
// A source of 2 GiB or more is refused before it is read, as positions reach
// the host as `int`; a source that is no regular file is read up to that
// bound.
//
// Encodings. A UTF-8 source ("SourceEncoding" 1) is decoded strictly, its
// byte-order mark skipped; an ill-formed sequence fails the run with its byte
// offset. For a UTF-8 target ("TargetEncoding" 1) the script interpreter
// already writes the run's output as UTF-8 bytes, so output and banner reach
// the target through the same output file as for any other target. The
// source's byte-order mark is not copied into the target. Text and binary
// open modes are alike here: line ends pass unchanged.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem/exception.hpp>

#include "engine/appl.h"
#include "engine/sourcefaults.h"
#include "engine/tempfilesignals.h"
#include "foundation/boundedread.h"
#include "foundation/outputtarget.h"
#include "foundation/trace.h"
#include "foundation/utlcvt.h"
#include "foundation/utlfilesystem.h"
#include "foundation/utlformat.h"
#include "foundation/utlsystem.h"
#include "foundation/whaterror.h"
#include "persistence/optionsprojectglobal.h"

namespace {

constexpr int32_t kUtf8 = 1;                      // "SourceEncoding" / "TargetEncoding": UTF-8
constexpr int32_t kUnableToOpenFile = 31;         // "Unable to open file "%s""
constexpr int32_t kTransformationFailure = 36;    // "Transformation failure"
constexpr int32_t kSuccessfullyTransformed = 37;  // "successfully transformed"

constexpr int32_t kUnableToWriteFile = 40;  // "Unable to write file "%s""
constexpr int32_t kCouldNotRead = 50;       // "Could not read "%s" "

// The errno text of `code`.
std::string SystemReason(int code) { return std::strerror(code); }

// The temporary file of a run that replaces its target whole: a run onto its
// own source, or a fresh regular target, which then never holds half an
// output or the bytes of two runs at once. It is made in the folder of the
// file it is to replace (so the final rename stays within one file system):
// an unnamed file where the file system offers one, which vanishes with the
// process however it ends; else a named one, which a signal that ends the
// process removes too, and which the next run into the folder removes
// after a `kill -9`.
class CReplacement {
public:
    explicit CReplacement(const output_target::SPlace& place) : m_target(place.path) {}
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;

    // Makes the temporary file; "" or the system's reason why the folder
    // takes no new file.
    std::string Claim(bool exists)
    {
        const std::string folder = output_target::FolderOf(m_target);
        output_target::RemoveLeftovers(folder);
        // A file that exists lends its permissions at the end; until then
        // the copy of its contents stays private. A new file is made as any
        // new file (the umask applies).
        std::string reason = m_file.Create(folder, exists ? 0600 : 0666);
        if (reason.empty() && !m_file.Name().empty()) m_cleanup.emplace(m_file.Path());
        return reason;
    }
    std::string Path() const { return m_file.Path(); }

    // Replaces the target by the temporary file in one step, keeping the
    // permissions, owner and group of a target that exists (or writes the
    // bytes into it where a new file could not keep them, see
    // foundation/outputtarget.h); "" or the reason why the target was not
    // replaced (the temporary file then goes with this object). A run onto
    // its own source (`source`: the file it read) replaces it only while the
    // path still names that file: it fails when the source vanished or
    // another file was put in its place, which then stays.
    std::string Commit(const struct stat* source)
    {
        if (source != nullptr) return m_file.Commit(m_target, source, /*onlyOverKeep=*/true);
        struct stat status = {};
        const bool exists = ::stat(m_target.c_str(), &status) == 0;
        return m_file.Commit(m_target, exists ? &status : nullptr);
    }

private:
    std::string m_target;  // the file replaced, links followed
    output_target::CReplacement m_file;
    std::optional<tempfiles::CSignalCleanup> m_cleanup;  // while a named file exists
};

// Why a source is refused that is too large for a run.
constexpr char kInputTooLarge[] = "(2 GiB or more: the positions of a run would not fit)";
// Why a run fails whose mapped source shrank under it.
constexpr char kSourceChanged[] = "(the source changed during the run)";

// The bytes of a source that is no regular file, read once up to the bound
// into an anonymous memory file (block by block, never held twice), which
// the usual reading opens by its path and maps.
class CMemoryCopy {
public:
    CMemoryCopy() = default;
    ~CMemoryCopy()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CMemoryCopy(const CMemoryCopy&) = delete;
    CMemoryCopy& operator=(const CMemoryCopy&) = delete;

    // "" once the whole source is copied, else why not. A fifo's writer is
    // waited for in steps that ask `wanted`, so a stop request is heard.
    std::string Fill(const std::string& source, output_target::StillWanted wanted)
    {
        std::string reason;
        const int in = output_target::OpenWaiting(source, O_RDONLY, wanted, reason);
        if (in < 0) return "(" + reason + ")";
        std::string failure = Copy(in);
        ::close(in);
        return failure;
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    // Everything `in` yields, block by block straight into the memory file,
    // so that the bytes are never held twice; "" or why not.
    std::string Copy(int in)
    {
        m_fd = ::memfd_create("morvane-source", MFD_CLOEXEC);
        if (m_fd < 0) return "(" + SystemReason(errno) + ")";
        constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
        std::string block(kBlockBytes, '\0');
        std::uint64_t total = 0;
        for (;;) {
            const ssize_t count = ::read(in, block.data(), block.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) return "(" + SystemReason(errno) + ")";
            if (count == 0) return "";
            total += static_cast<std::uint64_t>(count);
            if (total >= bounded_read::kMaxInputBytes) return kInputTooLarge;
            for (ssize_t done = 0; done < count;) {
                const ssize_t written = ::write(m_fd, block.data() + done, count - done);
                if (written < 0 && errno == EINTR) continue;
                if (written < 0) return "(" + SystemReason(errno) + ")";
                done += written;
            }
        }
    }

    int m_fd = -1;
};

// `text` to the host's file-error callback, when it is set.
void ReportFileError(OnFileErrorFn callback, const std::string& source, const std::string& target,
                     const std::string& text)
{
    if (callback) callback(source.c_str(), target.c_str(), text.c_str());
}

}  // namespace

bool CMVAppl_Cl::TransformSource(const std::string& source, const std::string& target,
                                 bool newScope, bool lastInput, bool append,
                                 const std::string& extra)
{
    return Traced("CMVAppl_Cl::TransformSource", trace::kMethod, [&] {
        bool success = false;
        bool r = false;
        try {
            r = DoTransformSourceTarget(source, target, &success, append, newScope, lastInput,
                                        extra);
        } catch (const boost::filesystem::filesystem_error& error) {
            throw CWhatError(error.what());
        }
        if (r && success) {
            if (m_callbacks.onFileSuccess)
                m_callbacks.onFileSuccess(source.c_str(), target.c_str(),
                                          GetString(kSuccessfullyTransformed).c_str());
        } else {
            ReportFileError(m_callbacks.onFileError, source, target,
                            GetString(kTransformationFailure));
        }
        return r;
    });
}

bool CMVAppl_Cl::TransformSourceTarget(const std::string& source, const std::string& target,
                                       const std::string& extra)
{
    return Traced("CMVAppl_Cl::TransformSourceTarget", trace::kMethod, [&] {
        // Source and target being one file needs nothing of its own here:
        // every run that does not append takes care of it.
        return TransformSource(source, target, /*newScope=*/true, /*lastInput=*/true,
                               /*append=*/false, extra);
    });
}

bool CMVAppl_Cl::DoTransformSourceTarget(const std::string& source, const std::string& target,
                                         bool* success, bool append, bool newScope, bool lastInput,
                                         const std::string& extra)
{
    return Traced("CMVAppl_Cl::DoTransformSourceTarget", trace::kMethod, [&] {
        // A fresh start scope starts the target afresh.
        const bool appending = append && !newScope;
        // The file a write lands on: links followed (a dangling one too).
        output_target::SPlace place;
        std::string refusal = output_target::Locate(target, place);
        // Decided before the source is read: reading a fifo would wait for
        // a writer that an in-place run can never have.
        const bool inPlace = !appending && utl::same_file(source, target);
        if (refusal.empty() && inPlace && !place.regular) {
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kUnableToWriteFile), target) +
                                ": a run onto its own source needs a regular file");
            return false;
        }
        // A target this user may not write is refused as a shell redirect
        // would refuse it, before anything is read or run.
        if (refusal.empty()) refusal = output_target::CheckWritable(place);
        // A run onto its own source holds the lock that appending writers
        // take from before it reads the source until the new file is in
        // place: an append meanwhile waits, then lands on the new file.
        output_target::CAppendLock sourceLock;
        if (refusal.empty() && inPlace) refusal = sourceLock.TakeExisting(place.path, m_continue);
        if (!refusal.empty()) {
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kUnableToOpenFile), target) + ": " + refusal);
            return false;
        }

        bool bom = false;
        const bool preprocessor = GetProjectOptions()->UsePreprocessor();
        if (preprocessor) {
            m_inputSource.Release();
            ClearErrors();
            Preprocess(source, target, m_sourceRoot, m_targetRoot, &bom);
            if (HasStrongErrors()) {
                ReportPreprocessingFailure();
                return false;
            }
        } else if (!ReadInput(source, target, &bom)) {
            // `ReadInput` has said why; the caller reports the failed run.
            return false;
        }
        // Text that the preprocessor made needs a start scope of its own, and
        // so does a run after another start scope took the interpreter.
        const bool ownScope =
            newScope || preprocessor || (m_engine && !m_engine->HoldsInterpreter());
        if (ownScope && !NewTransformationStartScope()) return false;
        const std::string_view input =
            preprocessor ? std::string_view(m_inputText) : m_inputSource.View();
        SetInput(input.data(), input.data() + input.size());
        if (!ClPrepareStart(success, source, lastInput, target, m_sourceRoot, m_targetRoot,
                            m_configParam, extra))
            return false;

        // A regular target (or a new one) written afresh is replaced whole;
        // a device, a fifo or a process's descriptor is written in place,
        // and an appending run appends under a lock, so that two appending
        // runs do not mix their outputs.
        std::optional<CReplacement> replacement;
        output_target::CAppendLock appendLock;
        int holder = -1;  // keeps a fifo's reader while the output opens
        std::string written = target;
        std::string failure;
        if (place.exists && !place.regular) {
            holder = output_target::OpenWaiting(target, O_WRONLY, m_continue, failure);
        } else if (appending) {
            failure = appendLock.Take(place.descriptor ? target : place.path, m_continue);
        } else if (inPlace || !place.descriptor) {
            replacement.emplace(place);
            failure = replacement->Claim(place.exists);
            if (failure.empty()) written = replacement->Path();
        }
        const bool opened = failure.empty() && OpenFile(written, appending, bom);
        if (holder >= 0) ::close(holder);
        if (!opened) {
            if (failure.empty())
                failure = SystemReason(m_outFile.Error() != 0 ? m_outFile.Error() : EIO);
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kUnableToOpenFile), target) + ": " + failure);
            return false;
        }
        bool r = false;
        // A mapped source that another process truncates meanwhile reads as
        // zeros past its new end instead of ending the process.
        std::optional<source_faults::CSourceFaultGuard> sourceGuard;
        if (!preprocessor && m_inputSource.IsMapped())
            sourceGuard.emplace(input.data(), input.size());
        try {
            r = ExecuteToFile(success);
        } catch (...) {
            CloseFile();
            throw;
        }
        const bool changed = sourceGuard && sourceGuard->Changed();
        sourceGuard.reset();
        // Output that did not reach the file whole is a failed run, and the
        // old target stays as it was.
        const bool whole = CloseFile();
        // A run that failed because the host asked it to stop (a signal, a
        // time limit) leaves the target as it was.
        const bool stopped = !(r && *success) && m_continue != nullptr && !m_continue();
        if (changed) {
            // Its output is the transform of no file that existed: the
            // target stays as it was.
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kCouldNotRead), source) + kSourceChanged);
            *success = false;
            r = false;
        } else if (!whole) {
            failure = SystemReason(m_outFile.Error() != 0 ? m_outFile.Error() : EIO);
        } else if (replacement && !stopped && (!inPlace || (r && *success))) {
            // A fresh target takes the output of a failed run too (with the
            // banner); the source of an in-place run is replaced only after
            // a run that succeeded.
            failure = replacement->Commit(inPlace ? &sourceLock.Status() : nullptr);
        }
        if (!failure.empty()) {
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kUnableToWriteFile), target) + ": " + failure);
            *success = false;
            r = false;
        }
        return r;
    });
}

bool CMVAppl_Cl::ReadInput(const std::string& source, const std::string& target, bool* bom)
{
    return Traced("CMVAppl_Cl::ReadInput", trace::kMethod, [&] {
        // A source that is not a regular file (a pipe, a device) is read
        // once, up to the bound, into memory of its own; the reading below
        // then takes it from there.
        std::optional<CMemoryCopy> copy;
        std::string path = source;
        std::string refusal;
        struct stat status = {};
        if (::stat(source.c_str(), &status) == 0) {
            if (S_ISREG(status.st_mode)) {
                if (static_cast<std::uint64_t>(status.st_size) >= bounded_read::kMaxInputBytes)
                    refusal = kInputTooLarge;
            } else if (!S_ISDIR(status.st_mode)) {
                copy.emplace();
                refusal = copy->Fill(source, m_continue);
                path = copy->Path();
            }
        }
        if (!refusal.empty()) {
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kCouldNotRead), source) + refusal);
            return false;
        }
        // The whole file, mapped read-only or else read in one sized read
        // (text and binary open modes read the same bytes here); the scanner
        // then reads it from memory. A UTF-8 source is decoded in place, so
        // it needs bytes of its own.
        const bool utf8 = GetProjectOptions()->GetSourceEncoding() == kUtf8;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            ReportFileError(
                m_callbacks.onFileError, source, target,
                utl::format(GetString(kUnableToOpenFile), source) + ": " + SystemReason(errno));
            return false;
        }
        int error = 0;
        const bounded_read::EResult result = m_inputSource.Fill(fd, error, /*mayMap=*/!utf8);
        ::close(fd);
        if (result == bounded_read::EResult::TooLarge) {
            // The file grew past the bound since it was measured.
            ReportFileError(m_callbacks.onFileError, source, target,
                            utl::format(GetString(kCouldNotRead), source) + kInputTooLarge);
            return false;
        }
        const bool read = result == bounded_read::EResult::Read;
        if (utf8) {
            *bom = utl::is_utf8(path);
            try {
                // A read that broke off (a folder, a device error) stopped
                // before any character was decoded.
                if (!read) throw CWhatError("read error after 0 characters");
                utl::decode_utf8(m_inputSource.Bytes());
            } catch (const CWhatError& error) {
                // The decoder names the byte offset of the ill-formed sequence.
                ReportFileError(m_callbacks.onFileError, source, target, error.what());
                return false;
            }
            return true;
        }
        if (!read)
            ReportFileError(
                m_callbacks.onFileError, source, target,
                utl::format(GetString(kUnableToOpenFile), source) + ": " + SystemReason(error));
        return read;
    });
}

bool CMVAppl_Cl::OpenFile(const std::string& path, bool append, bool /*bom*/)
{
    return Traced("CMVAppl_Cl::OpenFile", trace::kMethod, [&] {
        // UTF-8 targets go the same way: the interpreter writes UTF-8 bytes
        // into the run's output, and the banner after them is plain ASCII.
        // The source's byte-order mark is not copied.
        const bool binary = GetProjectOptions()->GetTargetOpenMode() != 0;
        return OpenOutputFile(path, binary, append);
    });
}

bool CMVAppl_Cl::OpenOutputFile(const std::string& path, bool binary, bool append)
{
    return Traced("CMVAppl_Cl::OpenOutputFile", trace::kMethod, [&] {
        CloseFile();
        std::ios_base::openmode mode = std::ios_base::out;
        if (binary) mode |= std::ios_base::binary;
        if (append) mode |= std::ios_base::app;
        m_outFile.open(path, mode);
        return m_outFile.good();
    });
}

bool CMVAppl_Cl::CloseFile()
{
    return Traced("CMVAppl_Cl::CloseFile", trace::kMethod, [&] {
        if (!m_outFile.is_open()) return true;
        // A write that failed on the way has already marked the stream.
        bool whole = m_outFile.good();
        if (!m_outFile.flush()) {
            m_outFile.setstate(std::ios_base::badbit);
            whole = false;
        }
        m_outFile.close();
        if (m_outFile.fail()) whole = false;
        m_outFile.clear(m_outFile.rdbuf() ? std::ios_base::goodbit : std::ios_base::badbit);
        return whole;
    });
}

bool CMVAppl_Cl::ExecuteToFile(bool* success)
{
    return Traced("CMVAppl_Cl::ExecuteToFile", trace::kMethod, [&] {
        AssertEngine();
        return m_engine->ExecuteToFile(success, m_outFile);
    });
}
