// The interface object: forwarding to the application object, with the
// project-path, compile-failure, file-root and catch rules of the boundary.
#include "engine/api.h"

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/trace.h"
#include "foundation/utlfilesystem.h"
#include "foundation/whaterror.h"
#include "grammar/production.h"
#include "grammar/runtable.h"
#include "persistence/optionsprojectglobal.h"
#include "project/projectfault.h"

namespace {

// Carries a host's calls over to the application object and runs the work inside the trace
// wrapper. The transformations and CompileForListing also go through Catching, which turns an
// exception into a failure value and a callback; LoadProject, CompileProject and the plain getters
// and setters let exceptions out to their caller. A host loads a project, compiles it and then
// transforms or asks for a listing. Kept here between calls are the host program's path, which
// relative projects are resolved against, and the text of the last text transformation.
constexpr int32_t kUtf8Source = 1;  // "SourceEncoding": the sources are read as UTF-8

std::string Text(const char* text) { return text ? text : ""; }

// The folder of `path` taken against the current folder, without trailing
// separator (the root stays "/").
std::string AbsoluteFolder(const std::string& path)
{
    const std::string absolute =
        utl::GetAbsolutePath(boost::filesystem::current_path().string(), path);
    // The last part of the path counts as a file name and is dropped: with /work as the current
    // folder, in/a.txt gives /work/in.
    return CFileSystem(absolute, /*namesFile=*/true).GetPath(/*withSeparator=*/false);
}

}  // namespace

CMV_Api::CMV_Api(const char* hostProgramPath, CMVAppl_Cl* application)
    : m_appl(application), m_programPath(Text(hostProgramPath))
{
    // Calls into the application at once, so the pointer must already be usable. A host that is no
    // command-line program has to switch this off afterwards.
    Traced("CMV_Api::CMV_Api", trace::kMethod, [&] { m_appl->SetIsCommandlineProgram(true); });
}

CMV_Api::~CMV_Api() = default;

// Runs the work and returns its result; on an exception it returns the failed value after telling
// the exception callback. That callback is called outside the try, so what it throws is not caught
// here a second time.
template <typename Result, typename Work>
Result CMV_Api::Catching(const char* name, Result failed, Work&& work)
{
    // A callback that throws leaves through the trace wrapper's log line.
    return Traced(name, trace::kMethod, [&]() -> Result {
        SFault fault;
        try {
            return work();
        } catch (...) {
            fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
        }
        // The engine's own exceptions, the file system's and the runtime's
        // messages carry a text worth showing; every other root is reported
        // as "unknown error".
        const bool named = IsEngineFault(fault.root) || fault.root == EFaultRoot::FileSystemError ||
                           IsMessageFault(fault.root);
        // The text is a temporary that lives until the callback returns, so a callback that wants
        // to keep it must copy it. Without a callback the failed value is the only sign the host
        // gets.
        if (OnExceptionFn report = GetOnException()) report(fault.TextIf(named).c_str());
        return failed;
    });
}

int CMV_Api::GetProductVersionMajor()
{
    return Traced("CMV_Api::GetProductVersionMajor", trace::kMethod,
                  [&] { return static_cast<int>(m_appl->GetProductVersionMajor()); });
}

int CMV_Api::GetProductVersionMinor()
{
    return Traced("CMV_Api::GetProductVersionMinor", trace::kMethod,
                  [&] { return static_cast<int>(m_appl->GetProductVersionMinor()); });
}

int CMV_Api::GetProductVersionRelease()
{
    return Traced("CMV_Api::GetProductVersionRelease", trace::kMethod,
                  [&] { return static_cast<int>(m_appl->GetProductVersionRelease()); });
}

void CMV_Api::SetIsCommandlineProgram(bool value)
{
    Traced("CMV_Api::SetIsCommandlineProgram", trace::kMethod,
           [&] { m_appl->SetIsCommandlineProgram(value); });
}

bool CMV_Api::IsCommandlineProgram()
{
    return Traced("CMV_Api::IsCommandlineProgram", trace::kMethod,
                  [&] { return m_appl->IsCommandlineProgram(); });
}

bool CMV_Api::LoadProject(const char* path)
{
    return Traced("CMV_Api::LoadProject", trace::kMethod, [&] {
        m_appl->NewProject();
        try {
            std::string file = Text(path);
            // A relative project never depends on the current folder.
            if (!CFileSystem(file, /*namesFile=*/true).IsAbsPath()) {
                // A program at /opt/app/tool and a path g/x give /opt/app/g/x, wherever the
                // process was started.
                const std::string folder =
                    CFileSystem(m_programPath, /*namesFile=*/true).GetPath(false);
                file = utl::GetAbsolutePath(folder, file);
            }
            return m_appl->LoadProject(file);
        } catch (const boost::filesystem::filesystem_error& error) {
            // This call is not wrapped in Catching, so the library's exception is rethrown as the
            // engine's own type with the same text; other exceptions pass unchanged.
            throw CWhatError(error.what());
        }
    });
}

std::string CMV_Api::GetProjectPath()
{
    return Traced("CMV_Api::GetProjectPath", trace::kMethod,
                  [&] { return m_appl->GetProjectPath(); });
}

bool CMV_Api::CompileProject()
{
    return Traced("CMV_Api::CompileProject", trace::kMethod, [&] {
        if (m_appl->CompileProject()) return true;
        // The errors are reported before Clear, while they are still as the compilation left them.
        // Clear runs only on failure; a successful compilation stays in place for the
        // transformations.
        m_appl->ReportErrors();
        m_appl->Clear(false);
        return false;
    });
}

void CMV_Api::SetSourceRoot(const char* root)
{
    Traced("CMV_Api::SetSourceRoot", trace::kMethod, [&] { m_appl->SetSourceRoot(Text(root)); });
}

void CMV_Api::SetTargetRoot(const char* root)
{
    Traced("CMV_Api::SetTargetRoot", trace::kMethod, [&] { m_appl->SetTargetRoot(Text(root)); });
}

const char* CMV_Api::GetTargetRoot()
{
    return Traced("CMV_Api::GetTargetRoot", trace::kMethod,
                  [&] { return m_appl->GetTargetRoot(); });
}

void CMV_Api::SetConfigParam(const char* text)
{
    Traced("CMV_Api::SetConfigParam", trace::kMethod, [&] { m_appl->SetConfigParam(Text(text)); });
}

const char* CMV_Api::GetConfigParam()
{
    return Traced("CMV_Api::GetConfigParam", trace::kMethod,
                  [&] { return m_appl->GetConfigParam(); });
}

bool CMV_Api::BackupTransform(const char* source, const char* backup, const char* target,
                              const char* extra)
{
    return Catching("CMV_Api::BackupTransform", false, [&] {
        return m_appl->BackupTransform(Text(source), Text(backup), Text(target), Text(extra));
    });
}

bool CMV_Api::TransformToFileN2One(const char* source, const char* target, bool newScope,
                                   bool lastInput, const char* extra)
{
    return Catching("CMV_Api::TransformToFileN2One", false, [&] {
        return m_appl->TransformSource(Text(source), Text(target), newScope, lastInput,
                                       /*append=*/true, Text(extra));
    });
}

bool CMV_Api::TransformToFileOne2One(const char* source, const char* target, const char* extra)
{
    return Catching("CMV_Api::TransformToFileOne2One", false, [&] {
        return m_appl->TransformSourceTarget(Text(source), Text(target), Text(extra));
    });
}

bool CMV_Api::TransformFile(const char* source, const char* target, bool newScope, bool lastInput,
                            bool append, const char* extra)
{
    return Catching("CMV_Api::TransformFile", false, [&] {
        // Both roots are replaced by the folders of these two files and are not put back
        // afterwards, which affects later calls that rely on the roots. The paths themselves are
        // passed on as given. As this runs inside Catching, an exception while resolving a path
        // ends as false.
        m_appl->SetSourceRoot(AbsoluteFolder(Text(source)));
        m_appl->SetTargetRoot(AbsoluteFolder(Text(target)));
        return m_appl->TransformSource(Text(source), Text(target), newScope, lastInput, append,
                                       Text(extra));
    });
}

const char* CMV_Api::TransformTextToText(const char* text, bool newScope, bool lastInput,
                                         const char* extra)
{
    return Catching<const char*>("CMV_Api::TransformTextToText", nullptr, [&] {
        // The buffer is a member, not a local, so the text outlives the call. The next text
        // transformation, to text or to tree, empties it, so a host should copy what it wants to
        // keep.
        m_text.clear();
        return m_appl->TransformTextToText(text, newScope, lastInput, Text(extra), m_text);
    });
}

bool CMV_Api::TransformTextToTree(const char* text, bool newScope, bool lastInput,
                                  const char* extra)
{
    return Catching("CMV_Api::TransformTextToTree", false, [&] {
        m_text.clear();
        return m_appl->TransformTextToTree(text, newScope, lastInput, Text(extra));
    });
}

void CMV_Api::EnableActions(bool on)
{
    Traced("CMV_Api::EnableActions", trace::kMethod, [&] { m_appl->EnableActions(on); });
}

// This setter and those after it up to SetOnFileError keep nothing in this object; the function
// pointer goes on as given, null included.
void CMV_Api::SetOnBeginDocument(OnBeginDocumentFn callback)
{
    Traced("CMV_Api::SetOnBeginDocument", trace::kMethod,
           [&] { m_appl->SetOnBeginDocument(callback); });
}

void CMV_Api::SetOnEndDocument(OnEndDocumentFn callback)
{
    Traced("CMV_Api::SetOnEndDocument", trace::kMethod,
           [&] { m_appl->SetOnEndDocument(callback); });
}

void CMV_Api::SetOnEnterProduction(OnEnterProductionFn callback)
{
    Traced("CMV_Api::SetOnEnterProduction", trace::kMethod,
           [&] { m_appl->SetOnEnterProduction(callback); });
}

void CMV_Api::SetOnExitProduction(OnExitProductionFn callback)
{
    Traced("CMV_Api::SetOnExitProduction", trace::kMethod,
           [&] { m_appl->SetOnExitProduction(callback); });
}

void CMV_Api::SetOnBeginBranch(OnBeginBranchFn callback)
{
    Traced("CMV_Api::SetOnBeginBranch", trace::kMethod,
           [&] { m_appl->SetOnBeginBranch(callback); });
}

void CMV_Api::SetOnEndBranch(OnEndBranchFn callback)
{
    Traced("CMV_Api::SetOnEndBranch", trace::kMethod, [&] { m_appl->SetOnEndBranch(callback); });
}

void CMV_Api::SetOnAcceptToken(OnAcceptTokenFn callback)
{
    Traced("CMV_Api::SetOnAcceptToken", trace::kMethod,
           [&] { m_appl->SetOnAcceptToken(callback); });
}

void CMV_Api::SetOnParserMessage(OnParserMessageFn callback)
{
    Traced("CMV_Api::SetOnParserMessage", trace::kMethod,
           [&] { m_appl->SetOnParserMessage(callback); });
}

void CMV_Api::SetOnException(OnExceptionFn callback)
{
    Traced("CMV_Api::SetOnException", trace::kMethod, [&] { m_appl->SetOnException(callback); });
}

void CMV_Api::SetOnFileSuccess(OnFileSuccessFn callback)
{
    Traced("CMV_Api::SetOnFileSuccess", trace::kMethod,
           [&] { m_appl->SetOnFileSuccess(callback); });
}

void CMV_Api::SetOnFileError(OnFileErrorFn callback)
{
    Traced("CMV_Api::SetOnFileError", trace::kMethod, [&] { m_appl->SetOnFileError(callback); });
}

SMV_Diagnostics CMV_Api::GetDiagnostics()
{
    return Traced("CMV_Api::GetDiagnostics", trace::kMethod, [&] {
        SMV_Diagnostics result;
        const int32_t count = m_appl->GetErrorCount();
        result.entries.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const CMVError& error = m_appl->GetError(i);
            SMV_Diagnostic entry;
            entry.level = error.GetDgnLevel();
            entry.production = error.GetRulename();
            entry.text = error.GetErrorString();
            entry.field = error.GetField();
            entry.page = error.GetPage();
            entry.startPos = error.GetStartPos();
            entry.endPos = error.GetEndPos();
            result.entries.push_back(std::move(entry));
        }
        const COptionsProjectGlobal* options = m_appl->GetProjectOptions();
        // Under UTF-8 a letter such as é is one character but two bytes, so the flag tells the
        // host which unit file runs count in. Without project options it is false.
        result.fileRunCountsCharacters =
            options != nullptr && options->GetSourceEncoding() == kUtf8Source;
        return result;
    });
}

namespace {

// The diagnostic of an LL(1) conflict that fails a compilation: a token
// that starts several alternatives.
bool IsLL1Conflict(const CMVError& error)
{
    // The stored error carries a help context, not the message number, so the number is converted
    // before the comparison. The level is tested too: the same message at another level is no
    // conflict.
    constexpr int32_t kSeveralAlternatives = 62;  // "LL(1) Error: %s is the start of ..."
    return error.GetDgnLevel() == kDgnLevelError &&
           error.GetHlpCtx() == HlpCtxFromIDS(kSeveralAlternatives, EHlpCtxKind::Parse);
}

}  // namespace

std::string CMV_Api::CompileForListing(bool* compiled)
{
    // Set before anything can throw, so the flag reads false also when Catching steps in. A null
    // pointer means the host does not want it.
    if (compiled != nullptr) *compiled = false;
    // Called by a host directly, not through an export: nothing leaves.
    return Catching<std::string>("CMV_Api::CompileForListing", std::string(), [&] {
        const bool ok = m_appl->CompileProject();
        if (compiled != nullptr) *compiled = ok;
        // The conflicts, by production and the position of the node they name.
        std::vector<const CMVError*> conflicts;
        // Turned off only by a diagnostic of error level that is no conflict. Two conflicts and a
        // warning still give a listing; two conflicts and one other error give none, nor does a
        // failure that left no conflict.
        bool onlyConflicts = true;
        for (int32_t i = 0; i < m_appl->GetErrorCount(); ++i) {
            const CMVError& error = m_appl->GetError(i);
            if (IsLL1Conflict(error))
                conflicts.push_back(&error);
            else if (error.GetDgnLevel() == kDgnLevelError)
                onlyConflicts = false;
        }
        std::string listing;
        const CEngine_Cl* engine = m_appl->GetEngine();
        // After another failure the graph may be incomplete: no tables then.
        if (engine != nullptr && (ok || (onlyConflicts && !conflicts.empty()))) {
            listing = engine->GetRunTable().Listing(
                [&](const CRunTable::SProduction& production, const CRunTable::SStep& step) {
                    std::string marks;
                    // A mark needs both the production's name and the node's position to match.
                    // One step can collect several marks, and a step without a node gets none.
                    for (const CMVError* conflict : conflicts) {
                        if (step.node != nullptr && conflict->GetRulename() == production.name &&
                            conflict->GetStartPos() == step.node->GetSourcePosition())
                            marks += "  <- " + conflict->GetErrorString();
                    }
                    return marks;
                });
        }
        // This must wait until the listing is built: the conflicts are pointers to errors held by
        // the application, and Clear acts on that same application.
        if (!ok) {
            m_appl->ReportErrors();
            m_appl->Clear(false);
        }
        // After conflicts the listing can have text although the compilation failed, so success is
        // told by the flag, not by an empty result.
        return listing;
    });
}

int CMV_Api::IgnoredLength(const char* text, int length)
{
    return Traced("CMV_Api::IgnoredLength", trace::kQuery, [&] {
        CEngine_Cl* engine = m_appl->GetEngine();
        // Zero also stands for a project that is not compiled, so a caller cannot tell that from
        // text with nothing to ignore.
        if (engine == nullptr || !engine->IsCompiled()) return 0;
        return static_cast<int>(engine->IgnoredLength(text, length));
    });
}

std::string CMV_Api::GetRunListing()
{
    return Traced("CMV_Api::GetRunListing", trace::kMethod, [&] {
        const CEngine_Cl* engine = m_appl->GetEngine();
        // Without a compiled project the result is empty. The listing carries no conflict marks,
        // since no marking function is passed; CompileForListing is the call that adds them.
        if (engine == nullptr || !engine->IsCompiled()) return std::string();
        return engine->GetRunTable().Listing();
    });
}
