// Preprocessor projects and backups of the application object.
//
// A project may name another project file as its preprocessor (option
// "Preprocessor"). Every run of such a project first sends its input through
// the preprocessor project and then transforms the preprocessor's output:
// 1. The first run after the engine was made builds the child application
//    object (`Preprocess()`): a new object pointing back to this one, with
//    this object's parser-message, exception and file callbacks, loaded from
//    the preprocessor's path and compiled, also after a failed load (which
//    then fails the compilation too: both are reported). Only a child that
//    loaded and compiled is kept, so a faulty preprocessor is retried (and
//    reported) by every run instead of leaving a dead child behind.
// 2. The run hands its text (`PreprocessText`) or its source file (the file
//    form of `Preprocess`) to the child, whose output replaces this object's
//    input text.
// 3. Faults become level-1 diagnostics on page 24 of this object's list: the
//    child's own level-1 diagnostics are moved here, and the exceptions the
//    preprocessing raises become one diagnostic each. The calling run tests
//    the list and stops.
// Children form a chain, one per preprocessor level. A preprocessor named
// like a project already in the chain of parents is refused (message 45)
// before any child is made, so a project naming itself, or two projects
// naming each other, stop at the second level instead of recursing.
//
// `Backup` copies a source file before `BackupTransform` transforms it. The
// copy goes to a temporary file beside the backup and is renamed over the
// old backup only when complete, so a failed copy leaves the old backup as
// it was. A backup path that is the source, the target or a folder is
// refused before anything is touched, and so is a source of 2 GiB or more,
// which no run could take. The copy keeps the owner, group and permissions
// of the old backup, or of the source for a first backup; a failed copy
// names the backup and the system's reason.
#include "engine/appl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include <boost/filesystem.hpp>

#include "engine/compilerprogressguard.h"
#include "foundation/boundedread.h"
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "foundation/utlformat.h"
#include "foundation/utlsystem.h"
#include "foundation/whaterror.h"
#include "persistence/optionsprojectglobal.h"
#include "project/projectfault.h"

namespace {

namespace fs = boost::filesystem;

constexpr int32_t kUnableToOpenFile = 31;    // "Unable to open file "%s""
constexpr int32_t kBackupSuccessful = 34;    // "the backup was successful"
constexpr int32_t kCannotCopy = 35;          // "cannot copy "%s" to "%s""
constexpr int32_t kPreprocessingTitle = 41;  // "Preprocessing: "
constexpr int32_t kPreprocessingError = 42;  // "Error on preprocessing with: "
constexpr int32_t kCannotLoad = 43;          // "Unable to load preprocessor project: "%s""
constexpr int32_t kCannotCompile = 44;       // "Unable to compile preprocessor project: "%s""
constexpr int32_t kCircularCall = 45;        // "Circular call of the preprocessor "%s""
constexpr int32_t kCouldNotRead = 50;        // "Could not read "%s" "
// Why a source is refused that is too large for a run (as a file run says).
constexpr char kInputTooLarge[] = "(2 GiB or more: the positions of a run would not fit)";
// Where preprocessing faults are shown.
constexpr int32_t kPreprocessorField = 2;
constexpr uint8_t kPreprocessorPage = 24;

// One level-1 preprocessing diagnostic; `position` is both ends of its span.
void AddPreprocessorError(CMVAppl_Cl& appl, const std::string& text, const std::string& rulename,
                          int32_t position = 0, int32_t hlpCtx = 0)
{
    appl.AddError(CMVError(text, rulename, position, position, kPreprocessorField,
                           kPreprocessorPage, kDgnLevelError, hlpCtx));
}

// Runs `body`. An exception of the engine's own kinds that ends it becomes
// one diagnostic named `rulename`; any other kind is replaced by a
// `CWhatError` with `otherText`, which leaves.
template <typename Body>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): rule then text, as the failure record reads
void RecordingFailures(CMVAppl_Cl& appl, const std::string& rulename, const std::string& otherText,
                       Body&& body)
{
    try {
        body();
    } catch (...) {
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
        if (fault.root == EFaultRoot::ParseError) {
            AddPreprocessorError(appl, fault.text, rulename, fault.end,
                                 HlpCtxFromIDS(fault.code, EHlpCtxKind::Parse));
        } else if (IsEngineFault(fault.root) || IsMessageFault(fault.root)) {
            AddPreprocessorError(appl, fault.text, rulename);
        } else {
            throw CWhatError(otherText);
        }
    }
}

// The preprocessing road that text and file runs share: the child is made
// when missing, `run(child, &success)` has it transform, and its faults move
// into `appl`'s list on page 24. `name` is the preprocessor's name.
template <typename Run>
void PreprocessThroughChild(CMVAppl_Cl& appl, const std::string& name, Run&& run)
{
    const std::string failure = appl.GetString(kPreprocessingError) + name;
    RecordingFailures(appl, name, failure, [&] {
        if (!appl.GetPreprocessor()) appl.Preprocess();
        CMVAppl_Cl* child = appl.GetPreprocessor();
        // No child: it could not be loaded or compiled, which is reported.
        bool success = child != nullptr;
        if (child) run(*child, &success);
        if (!success) AddPreprocessorError(appl, appl.GetString(kPreprocessingError), name);
        if (!child || !child->HasStrongErrors()) return;
        for (int32_t i = 0; i < child->GetErrorCount(); ++i) {
            CMVError error = child->GetError(i);
            if (error.GetDgnLevel() != kDgnLevelError) continue;
            error.SetPage(kPreprocessorPage);
            appl.AddError(error);
        }
        child->ClearErrors();
    });
}

// Gives the copy `copy` the owner, group and permissions of the file it
// replaces, `target`, or of its `source` when there is none yet, as far as
// this process may: a copy made by root belongs to the file's user, not to
// root; another user keeps at least a group of its own.
void KeepOwnership(const fs::path& source, const fs::path& target, const fs::path& copy)
{
    struct stat status = {};
    if (::stat(target.c_str(), &status) != 0 && ::stat(source.c_str(), &status) != 0) return;
    // Before the mode: a change of owner clears the set-user-ID bits.
    if (::chown(copy.c_str(), status.st_uid, status.st_gid) != 0)
        (void)::chown(copy.c_str(), static_cast<uid_t>(-1), status.st_gid);
    (void)::chmod(copy.c_str(), status.st_mode & 07777);
}

// Copies `source` to a temporary file beside `target` and renames it over
// `target`. Nothing of `target` changes unless the copy is complete; the
// temporary file does not outlive a failure.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): source then target, as in every copy
void CopyAtomically(const fs::path& source, const fs::path& target)
{
    const fs::path temporary =
        target.parent_path() / fs::unique_path(target.filename().string() + ".%%%%-%%%%.tmp");
    try {
        fs::copy_file(source, temporary);
        KeepOwnership(source, target, temporary);
        fs::rename(temporary, target);
    } catch (...) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

void CMVAppl_Cl::Preprocess()
{
    Traced("CMVAppl_Cl::Preprocess", trace::kMethod, [&] {
        const COptionsProjectGlobal* options = GetProjectOptions();
        const std::string path = options->GetPreprocessor(/*absolute=*/true);
        const std::string name = options->GetPreprocessorProjectName();
        for (const CMVAppl_Cl* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
            if (ancestor->GetProjectName() == name)
                throw CWhatError(utl::format(GetString(kCircularCall), name));
        ClearPreprocessor();
        bool ready = false;
        try {
            RecordingFailures(*this, path, GetString(kPreprocessingError) + path, [&] {
                m_preprocessor =
                    std::make_unique<CMVAppl_Cl>("Preprocessor", IsCommandlineProgram());
                CMVAppl_Cl& child = *m_preprocessor;
                child.m_parent = this;
                // The preprocessor's run raises no document, production, token
                // or branch events: those belong to this object's run.
                SHostCallbacks reports;
                reports.onParserMessage = m_callbacks.onParserMessage;
                reports.onException = m_callbacks.onException;
                reports.onFileSuccess = m_callbacks.onFileSuccess;
                reports.onFileError = m_callbacks.onFileError;
                child.SetCallbacks(reports);
                // Its compilation and run show on this object's displays and
                // ask this object's host.
                child.SetRunProgress(m_runProgress);
                child.SetCompilerProgress(m_compilerProgress);
                child.SetContinueFunction(m_continue);
                // Set up as every project is before it is read.
                child.NewProject();
                // A project that could not be loaded is compiled all the same:
                // the empty project left behind has no start rule, so the host
                // hears the load's failure and the compilation's, and the list
                // holds both diagnostics.
                if (!child.LoadProject(path))
                    AddPreprocessorError(*this, utl::format(GetString(kCannotLoad), path), path);
                const CCompilerProgressGuard progress(child.GetCompilerProgress(),
                                                      child.GetProjectStartRuleName(),
                                                      GetString(kPreprocessingTitle) + name, "");
                const bool compiled = child.CompileProject();
                if (!compiled)
                    AddPreprocessorError(*this, utl::format(GetString(kCannotCompile), path), path);
                ready = compiled;
            });
        } catch (...) {
            ClearPreprocessor();
            throw;
        }
        if (!ready) ClearPreprocessor();
    });
}

void CMVAppl_Cl::PreprocessText(std::string& text, const std::string& sourceName,
                                const std::string& targetName)
{
    Traced("CMVAppl_Cl::PreprocessText", trace::kMethod, [&] {
        const std::string name = GetProjectOptions()->GetPreprocessorProjectName();
        PreprocessThroughChild(*this, name, [&](CMVAppl_Cl& child, bool* success) {
            // The child copies the text before it writes its output here, so
            // `text` may be the input text itself.
            child.TransformText(text.c_str(), m_inputText, success, sourceName, targetName, "");
        });
    });
}

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): source then target, as in every run
const char* CMVAppl_Cl::Preprocess(const std::string& source, const std::string& target,
                                   const std::string& sourceRoot, const std::string& targetRoot,
                                   bool* bom)
{
    return Traced("CMVAppl_Cl::Preprocess", trace::kMethod, [&] {
        const std::string name = GetProjectOptions()->GetPreprocessorProjectName();
        PreprocessThroughChild(*this, name, [&](CMVAppl_Cl& child, bool* success) {
            if (!child.ReadInput(source, "", bom))
                throw CWhatError(utl::format(GetString(kUnableToOpenFile), source));
            // The child's run reads its input text, the source's bytes.
            const std::string_view read = child.m_inputSource.View();
            child.m_inputText.assign(read.data(), read.size());
            child.m_inputSource.Release();
            child.SetSourceRoot(sourceRoot);
            child.SetTargetRoot(targetRoot);
            child.TransformInputText(m_inputText, success, source, target, /*newScope=*/true,
                                     /*lastInput=*/true, "");
        });
        return m_inputText.c_str();
    });
}

bool CMVAppl_Cl::Backup(const std::string& source, const std::string& backup)
{
    return Traced("CMVAppl_Cl::Backup", trace::kMethod, [&] {
        const std::string refused = utl::format(GetString(kCannotCopy), source, backup);
        // Replacing the source or a folder by the copy would destroy it.
        if (fs::is_directory(backup) || utl::same_file(source, backup)) {
            ReportException(refused);
            return false;
        }
        // A source that no run can take is refused before a byte is copied.
        struct stat status = {};
        if (::stat(source.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            static_cast<std::uint64_t>(status.st_size) >= bounded_read::kMaxInputBytes) {
            if (m_callbacks.onFileError)
                m_callbacks.onFileError(
                    source.c_str(), backup.c_str(),
                    (utl::format(GetString(kCouldNotRead), source) + kInputTooLarge).c_str());
            return false;
        }
        try {
            CopyAtomically(source, backup);
        } catch (const fs::filesystem_error& error) {
            // The system's reason; the temporary file is no name of the user's.
            throw CWhatError(refused + ": " + error.code().message());
        } catch (const CWhatError&) {
            throw CWhatError(refused);
        }
        if (m_callbacks.onFileSuccess)
            m_callbacks.onFileSuccess(source.c_str(), backup.c_str(),
                                      GetString(kBackupSuccessful).c_str());
        return true;
    });
}

bool CMVAppl_Cl::BackupTransform(const std::string& source, const std::string& backup,
                                 const std::string& target, const std::string& extra)
{
    return Traced("CMVAppl_Cl::BackupTransform", trace::kMethod, [&] {
        // The run would overwrite the backup it was to keep.
        if (utl::same_file(backup, target)) {
            ReportException(utl::format(GetString(kCannotCopy), source, backup));
            return false;
        }
        if (!Backup(source, backup)) return false;
        return TransformSourceTarget(source, target, extra);
    });
}
