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
// A run that does not append and whose target is its own source (the same
// file, however the two paths are spelt) writes a temporary file beside it,
// which replaces the source in one atomic rename only after the run
// succeeded and is removed otherwise: a failed run leaves the source as it was.
//
// Encodings. A UTF-8 source ("SourceEncoding" 1) is decoded strictly, its
// byte-order mark skipped; an ill-formed sequence fails the run with its byte
// offset. For a UTF-8 target ("TargetEncoding" 1) the script interpreter
// already writes the run's output as UTF-8 bytes, so output and banner reach
// the target through the same output file as for any other target. The
// source's byte-order mark is not copied into the target. Text and binary
// open modes are alike here: line ends pass unchanged.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem/exception.hpp>

#include "engine/appl.h"
#include "foundation/trace.h"
#include "foundation/utlcvt.h"
#include "foundation/utlfilesystem.h"
#include "foundation/utlformat.h"
#include "foundation/utlsystem.h"
#include "foundation/whaterror.h"
#include "persistence/optionsprojectglobal.h"
#include "runtime/conversions.h"

namespace {

constexpr int32_t kUtf8 = 1;                     // "SourceEncoding" / "TargetEncoding": UTF-8
constexpr int32_t kUnableToOpenFile = 31;        // "Unable to open file "%s""
constexpr int32_t kTransformationFailure = 36;   // "Transformation failure"
constexpr int32_t kSuccessfullyTransformed = 37; // "successfully transformed"

// Names tried for a temporary file before the run gives up: each try takes
// the next free name, so only a folder that others fill as fast runs out.
constexpr int kMaxTemporaryClaims = 100;

// The temporary file of a run onto its own source. It is claimed under a
// free name in the folder of the file it is to replace (so the final rename
// stays within one file system) and removed when the object goes, unless
// `Commit` has moved it over that file.
class CReplacement {
public:
    explicit CReplacement(const std::string& target)
    {
        // The file itself, not a link to it, is what the run rewrites.
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(target, error);
        m_target = error ? target : real.string();
    }
    ~CReplacement()
    {
        if (m_path.empty() || m_committed) return;
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    CReplacement(const CReplacement&) = delete;
    CReplacement& operator=(const CReplacement&) = delete;

    // Creates the temporary file, never over an existing one; false when
    // the folder takes no new file.
    bool Claim()
    {
        const std::string folder = std::filesystem::path(m_target).parent_path().string();
        for (int attempt = 0; attempt < kMaxTemporaryClaims; ++attempt) {
            const std::string name = utl::temp_filename_in_path(folder);
            // Private while it is written; `Commit` gives it the target's permissions.
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                m_path = name;
                return true;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }
    const std::string& Path() const { return m_path; }

    // Replaces the target by the temporary file in one step, keeping the
    // target's permissions. Throws `CWhatError` when the rename fails; the
    // temporary file is then removed with this object.
    void Commit()
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(m_target, error);
        if (!error) std::filesystem::permissions(m_path, status.permissions(), error);
        utl::rename(m_path, m_target, /*overwrite=*/true);
        m_committed = true;
    }

private:
    std::string m_target;      // the file replaced, links resolved
    std::string m_path;        // the temporary file; empty until claimed
    bool m_committed = false;  // the temporary file has become the target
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
            if (m_onFileSuccess)
                m_onFileSuccess(source.c_str(), target.c_str(),
                                GetString(kSuccessfullyTransformed).c_str());
        } else {
            ReportFileError(m_onFileError, source, target, GetString(kTransformationFailure));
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
                                         bool* success, bool append, bool newScope,
                                         bool lastInput, const std::string& extra)
{
    return Traced("CMVAppl_Cl::DoTransformSourceTarget", trace::kMethod, [&] {
        bool bom = false;
        const bool preprocessor = GetProjectOptions()->UsePreprocessor();
        if (preprocessor) {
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
        // Text that the preprocessor made needs a start scope of its own.
        if ((newScope || preprocessor) && !NewTransformationStartScope()) return false;
        SetInput(m_inputText.data(), m_inputText.data() + m_inputText.size());
        if (!ClPrepareStart(success, source, lastInput, target, m_sourceRoot, m_targetRoot,
                            m_configParam, extra))
            return false;

        // A fresh start scope starts the target afresh.
        const bool appending = append && !newScope;
        std::optional<CReplacement> replacement;
        std::string written = target;
        if (!appending && utl::same_file(source, target)) {
            replacement.emplace(target);
            if (!replacement->Claim()) {
                ReportFileError(m_onFileError, source, target,
                                utl::format(GetString(kUnableToOpenFile), target));
                return false;
            }
            written = replacement->Path();
        }
        if (!OpenFile(written, appending, bom)) {
            ReportFileError(m_onFileError, source, target,
                            utl::format(GetString(kUnableToOpenFile), target));
            return false;
        }
        bool r = false;
        try {
            r = ExecuteToFile(success);
        } catch (...) {
            CloseFile();
            throw;
        }
        // Output that did not reach the file whole is a failed run.
        if (!CloseFile()) {
            *success = false;
            r = false;
        }
        if (r && *success && replacement) replacement->Commit();
        return r;
    });
}

bool CMVAppl_Cl::ReadInput(const std::string& source, const std::string& target, bool* bom)
{
    return Traced("CMVAppl_Cl::ReadInput", trace::kMethod, [&] {
        const COptionsProjectGlobal* options = GetProjectOptions();
        bool read = false;
        if (options->GetSourceEncoding() == kUtf8) {
            *bom = utl::is_utf8(source);
            std::wifstream in(source);
            if (in.is_open()) {
                try {
                    utl::read_utf8(m_inputText, in);
                } catch (const CWhatError& error) {
                    // The decoder names the byte offset of the ill-formed sequence.
                    ReportFileError(m_onFileError, source, target, error.what());
                    return false;
                }
                read = true;
            }
        } else {
            const bool binary = options->GetSourceOpenMode() != 0;
            std::ifstream in(source, binary ? std::ios::in | std::ios::binary : std::ios::in);
            if (in.is_open()) {
                morva::ReadWholeStream(m_inputText, in);
                // A read that broke off (a folder, a device error) is no whole source.
                read = !in.bad();
            }
        }
        if (!read)
            ReportFileError(m_onFileError, source, target,
                            utl::format(GetString(kUnableToOpenFile), source));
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
