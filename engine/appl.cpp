// The application object's lifecycle, settings, callbacks, project loading
// and diagnostic list. Compiling is engine/applcompile.cpp.
//
// Loading a project: `LoadProject` opens the file, the binary object reader
// re-creates the stored objects and the project database takes them
// (`SerRead`); the project is then named after the file and each production
// drops local options that only repeat the project's. A read that fails
// leaves nothing behind: the database empties itself and this object clears
// itself before it reports, so a host that ignores the answer has no half
// project and no engine of an earlier one to run.
#include "engine/appl.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "foundation/applrestexts.h"
#include "foundation/fault.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/utlfilesystem.h"
#include "foundation/utlformat.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/optionsprojectglobal.h"
#include "persistence/serreaderbinary.h"
#include "project/projectfault.h"

namespace {

// Key for `GetString`. The text has one `%s`, which `LoadProject` fills with the path it could not
// open.
constexpr int32_t kUnableToOpenFile = 31;  // "Unable to open file "%s""
// Spelled out here because it stands in for the text table itself, so it cannot be looked up
// there.
constexpr const char* kMissingTable = "internal error: cannot load resource string";

}  // namespace

CApplState::~CApplState() = default;

// `m_state` and `m_errors` are created here and live until the destructor. Methods such as
// `SetStateOn` and `AddError` rely on that and use them without a null test.
CMVAppl_Cl::CMVAppl_Cl(const std::string& hostProgramPath, bool commandLine)
    : m_project(hostProgramPath)
{
    Traced("CMVAppl_Cl::CMVAppl_Cl", trace::kMethod, [&] {
        m_state = std::make_unique<CApplState>();
        m_errors = std::make_unique<CMVErrorData>();
        // May still be missing while the tables register; `GetString` looks again.
        m_applTexts = GetResTexts<CApplrestexts>();
        SetIsCommandlineProgram(commandLine);
    });
}

CMVAppl_Cl::~CMVAppl_Cl()
{
    // A destructor is noexcept by default, so an exception leaving it would end the process
    // through `std::terminate`. The trace wrapper rethrows, hence the outer catch.
    try {
        Traced("CMVAppl_Cl::~CMVAppl_Cl", trace::kMethod, [&] {
            // The engine points into the diagnostic list and the project:
            // it goes first.
            ClearCompiler(false);
            // Explicit resets keep these releases inside the try block; left to member
            // destruction, they would run after the body, outside it. `m_project` is still alive
            // at this point.
            m_state.reset();
            m_errors.reset();
            m_preprocessor.reset();
        });
    } catch (...) {
        // Logged by the trace wrapper; a destructor ends quietly.
    }
}

void CMVAppl_Cl::OnCreate()
{
    Traced("CMVAppl_Cl::OnCreate", trace::kMethod, [] {});
}

std::string CMVAppl_Cl::TestNameConflicts()
{
    return Traced("CMVAppl_Cl::TestNameConflicts", trace::kMethod, [] { return std::string(); });
}

bool CMVAppl_Cl::IsInterpreterKeyWord(const std::string&)
{
    return Traced("CMVAppl_Cl::IsInterpreterKeyWord", trace::kMethod, [] { return false; });
}

bool CMVAppl_Cl::PGG(const std::string&)
{
    return Traced("CMVAppl_Cl::PGG", trace::kMethod, [] { return false; });
}

bool CMVAppl_Cl::PGG(const std::string&, bool)
{
    return Traced("CMVAppl_Cl::PGG", trace::kMethod, [] { return false; });
}

// ---- resets ----------------------------------------------------------------

void CMVAppl_Cl::Init()
{
    // Resets only the project and the diagnostic list. State flags, engine and preprocessor belong
    // to `Clear`, which is why `NewProject` calls both.
    Traced("CMVAppl_Cl::Init", trace::kMethod, [&] {
        m_project.Init();
        m_errors->Clear();
    });
}

// Does not empty the diagnostic list itself; `Init` and `ClearErrors` do that. So a project can be
// cleared after a failed compilation while a host still reads its errors.
void CMVAppl_Cl::Clear(bool keep)
{
    Traced("CMVAppl_Cl::Clear", trace::kMethod, [&] {
        m_state->Clear();
        // Set directly after the state was cleared, so "empty" holds until `SerRead` has read a
        // project with content.
        m_state->Add(kStateEmpty);
        // The engine points into the project, so it has to be dealt with before the project's
        // contents go.
        ClearCompiler(keep);
        m_project.Clear(keep);
        ClearPreprocessor();
    });
}

// The two flags come last because `Clear` wipes the state. Afterwards `kStateEmpty`,
// `kStateNewProject` and `kStateSetUp` are on; a successful `SerRead` of a project that is not
// empty then leaves only `kStateSetUp` of these three.
void CMVAppl_Cl::NewProject()
{
    Traced("CMVAppl_Cl::NewProject", trace::kMethod, [&] {
        Clear(false);
        Init();
        SetStateOn(kStateNewProject);
        SetStateOn(kStateSetUp);
    });
}

void CMVAppl_Cl::ClearPreprocessor()
{
    Traced("CMVAppl_Cl:ClearPreprocessor", trace::kQuery, [&] { m_preprocessor.reset(); });
}

// ---- settings ----------------------------------------------------------------

void CMVAppl_Cl::EnableActions(bool on)
{
    Traced("CMVAppl_Cl::EnableActions", trace::kMethod, [&] {
        // Kept in the member as well, so the choice is remembered while there is no engine to hand
        // it to.
        m_actions = on;
        if (m_engine) m_engine->EnableActions(on);
    });
}

// The flag is stored in the project object, not here; `IsCommandlineProgram` reads it back from
// there.
void CMVAppl_Cl::SetIsCommandlineProgram(bool value)
{
    Traced("CMVAppl_Cl::SetIsCommandlineProgram", trace::kMethod,
           [&] { m_project.SetIsCommandlineProgram(value); });
}

bool CMVAppl_Cl::IsCommandlineProgram() const
{
    return Traced("CMVAppl_Cl::IsCommandlineProgram", trace::kQuery,
                  [&] { return m_project.IsCommandlineProgram(); });
}

int32_t CMVAppl_Cl::GetProductVersionMajor() const
{
    return Traced("CMVAppl_Cl::GetProductVersionMajor", trace::kQuery,
                  [&] { return m_project.GetProductVersionMajor(); });
}

int32_t CMVAppl_Cl::GetProductVersionMinor() const
{
    return Traced("CMVAppl_Cl::GetProductVersionMinor", trace::kQuery,
                  [&] { return m_project.GetProductVersionMinor(); });
}

int32_t CMVAppl_Cl::GetProductVersionRelease() const
{
    return Traced("CMVAppl_Cl::GetProductVersionRelease", trace::kQuery,
                  [&] { return m_project.GetProductVersionRelease(); });
}

// Always answers a string: the fixed message while no text table is registered, an empty string
// for an id the table answers with null. The second test is needed because a `std::string` must
// not be built from a null pointer.
std::string CMVAppl_Cl::GetString(int32_t id)
{
    return Traced("CMVAppl_Cl::GetString", trace::kQuery, [&] {
        if (!m_applTexts) m_applTexts = GetResTexts<CApplrestexts>();
        if (!m_applTexts) return std::string(kMissingTable);
        const char* text = m_applTexts->GetString(id);
        return text ? std::string(text) : std::string();
    });
}

void CMVAppl_Cl::SetSourceRoot(const std::string& root)
{
    Traced("CMVAppl_Cl::SetSourceRoot", trace::kMethod, [&] { m_sourceRoot = root; });
}

void CMVAppl_Cl::SetTargetRoot(const std::string& root)
{
    Traced("CMVAppl_Cl::SetTargetRoot", trace::kMethod, [&] { m_targetRoot = root; });
}

void CMVAppl_Cl::SetConfigParam(const std::string& text)
{
    Traced("CMVAppl_Cl::SetConfigParam", trace::kMethod, [&] { m_configParam = text; });
}

// ---- callbacks ---------------------------------------------------------------

void CMVAppl_Cl::SetCallbacks(const SHostCallbacks& callbacks)
{
    // Replaces the whole set, so a field that is null in the argument switches that callback off.
    // The engine is given the address of the member, not of the argument, so the caller's
    // structure may go after the call.
    m_callbacks = callbacks;
    if (m_engine) m_engine->SetCallbacks(&m_callbacks);
}

// ---- progress ----------------------------------------------------------------

CProgressAbstr* CMVAppl_Cl::SetRunProgress(CProgressAbstr* progress)
{
    // Null selects the shared command-line progress. The earlier object is returned so that a
    // caller can put it back later; the object passed in is only pointed to, so it must live for
    // as long as it is set.
    CProgressAbstr* previous = m_runProgress;
    m_runProgress = progress ? progress : &CommandLineRunProgress();
    HandProgressToEngine();
    return previous;
}

CCompilerProgressAbstr* CMVAppl_Cl::SetCompilerProgress(CCompilerProgressAbstr* progress)
{
    // Works as `SetRunProgress` does, but null falls back to this object's own
    // `m_ownCompilerProgress`.
    CCompilerProgressAbstr* previous = m_compilerProgress;
    m_compilerProgress = progress ? progress : &m_ownCompilerProgress;
    HandProgressToEngine();
    return previous;
}

// Returns the function just set, unlike the two progress setters, which return the previous value.
ContinueFn CMVAppl_Cl::SetContinueFunction(ContinueFn function)
{
    return Traced("CMVAppl_Cl::SetContinueFunction", trace::kMethod, [&] {
        m_continue = function;
        // Done even while a host's progress object is in use, so the function is already in place
        // when `SetCompilerProgress(nullptr)` switches back to the own one.
        m_ownCompilerProgress.SetContinuePtr(function);
        HandProgressToEngine();
        return m_continue;
    });
}

// Passes all three values together, so each setter must store its own before calling this. Without
// an engine the members simply keep them.
void CMVAppl_Cl::HandProgressToEngine()
{
    if (m_engine) m_engine->SetProgress(m_runProgress, m_compilerProgress, m_continue);
}

// Changes one field of the set through a pointer to member: `SetOnException` passes
// `&SHostCallbacks::onException`, and the other callbacks stay as they were. The body is in this
// source file, so only code here can instantiate it.
template <typename Callback>
void CMVAppl_Cl::SetCallback(Callback SHostCallbacks::*field, Callback callback)
{
    m_callbacks.*field = callback;
    if (m_engine) m_engine->SetCallbacks(&m_callbacks);
}

void CMVAppl_Cl::SetOnBeginDocument(OnBeginDocumentFn callback)
{
    SetCallback(&SHostCallbacks::onBeginDocument, callback);
}

void CMVAppl_Cl::SetOnEndDocument(OnEndDocumentFn callback)
{
    SetCallback(&SHostCallbacks::onEndDocument, callback);
}

void CMVAppl_Cl::SetOnEnterProduction(OnEnterProductionFn callback)
{
    SetCallback(&SHostCallbacks::onEnterProduction, callback);
}

void CMVAppl_Cl::SetOnExitProduction(OnExitProductionFn callback)
{
    SetCallback(&SHostCallbacks::onExitProduction, callback);
}

void CMVAppl_Cl::SetOnAcceptToken(OnAcceptTokenFn callback)
{
    SetCallback(&SHostCallbacks::onAcceptToken, callback);
}

void CMVAppl_Cl::SetOnBeginBranch(OnBeginBranchFn callback)
{
    SetCallback(&SHostCallbacks::onBeginBranch, callback);
}

void CMVAppl_Cl::SetOnEndBranch(OnEndBranchFn callback)
{
    SetCallback(&SHostCallbacks::onEndBranch, callback);
}

void CMVAppl_Cl::SetOnParserMessage(OnParserMessageFn callback)
{
    SetCallback(&SHostCallbacks::onParserMessage, callback);
}

// Also decides how `LoadProject` ends after a read fault: with a callback it reports and answers
// false, with null it throws `CWhatError`.
void CMVAppl_Cl::SetOnException(OnExceptionFn callback)
{
    SetCallback(&SHostCallbacks::onException, callback);
}

void CMVAppl_Cl::SetOnFileSuccess(OnFileSuccessFn callback)
{
    SetCallback(&SHostCallbacks::onFileSuccess, callback);
}

void CMVAppl_Cl::SetOnFileError(OnFileErrorFn callback)
{
    SetCallback(&SHostCallbacks::onFileError, callback);
}

// Does nothing without a callback. The pointer handed over belongs to `text`, so a host that wants
// to keep the message must copy it.
void CMVAppl_Cl::ReportException(const std::string& text) const
{
    if (m_callbacks.onException) m_callbacks.onException(text.c_str());
}

// ---- the project ---------------------------------------------------------------

bool CMVAppl_Cl::LoadProject(const std::string& path)
{
    return Traced("CMVAppl_Cl::LoadProject", trace::kMethod, [&] {
        // A failed stream open need not set `errno`. Without this reset, a value left by some
        // earlier call could be reported as the reason.
        errno = 0;
        // Binary mode matters on Windows, where text mode would translate line ends and damage the
        // stored data.
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) {
            // With the system's reason, as every other failed open names it.
            const int reason = errno;
            // `reason` was copied first because the calls here may change `errno`. For the path
            // `a.prj` the text is `Unable to open file "a.prj"`, followed by a colon and the
            // system's wording, or by nothing when the reason is 0.
            std::string text = utl::format(GetString(kUnableToOpenFile), path);
            if (reason != 0) text += std::string(": ") + std::strerror(reason);
            ReportException(text);
            return false;
        }
        // Declared outside the try block so the text outlives the exception; clearing and
        // reporting happen after the handler has ended.
        std::string failure;
        try {
            CSerReaderBinary reader(in);
            SerRead(reader);
            // Built after `SerRead`, so name and folder follow the file's present place and
            // replace what the read left in the options. For `/work/demo.prj` the path becomes
            // `/work`, without a closing separator.
            const CFileSystem file(path, /*namesFile=*/true);
            COptionsProjectGlobal& options = *m_project.GetProjectOptions();
            options.SetProjectName(file.GetBasename());
            options.SetProjectPath(file.GetPath(/*withSeparator=*/false));
            // Word and inclusion are taken once, after reading, so each production is compared
            // with the same project values.
            const uint32_t projectWord = options.GetOptionsULong();
            const std::string projectInclusion = options.GetInclusionProd();
            for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd();
                 ++it)
                it->second->CheckLocalOptions(projectWord, projectInclusion);
            return true;
        } catch (...) {
            // The engine's errors (the reader's `CObjectEx` among them) and
            // the file system's are the project's faults; others pass on.
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            // A bare `throw` passes on the original exception object with its own type; this works
            // only inside the handler.
            if (!IsEngineFault(fault.root) && fault.root != EFaultRoot::FileSystemError) throw;
            failure = fault.text;
        }
        Clear(/*keep=*/false);
        if (!m_callbacks.onException) throw CWhatError(failure);
        m_callbacks.onException(failure.c_str());
        return false;
    });
}

void CMVAppl_Cl::SerRead(CSerReader& reader)
{
    // The flags change only after the read has succeeded, since an exception skips them. A project
    // read without content keeps `kStateEmpty`.
    Traced("CMVAppl_Cl::SerRead", trace::kMethod, [&] {
        m_project.SerRead(reader);
        if (!m_project.IsEmpty()) SetStateOff(kStateEmpty);
        SetStateOff(kStateKeepRegex);
        SetStateOff(kStateNewProject);
    });
}

std::string CMVAppl_Cl::GetProjectName() const
{
    return Traced("CMVAppl_Cl::GetProjectName", trace::kQuery,
                  [&] { return m_project.GetProjectName(); });
}

std::string CMVAppl_Cl::GetProjectPath() const
{
    return Traced("CMVAppl_Cl::GetProjectPath", trace::kQuery,
                  [&] { return m_project.GetProjectPath(); });
}

// The project keeps ownership. Although this method is const, changes made through the pointer
// alter the project's options, as `LoadProject` does.
COptionsProjectGlobal* CMVAppl_Cl::GetProjectOptions() const
{
    return m_project.GetProjectOptions();
}

CProduction_LINK* CMVAppl_Cl::FindProduction(const std::string& name) const
{
    return Traced("CMVAppl_Cl::FindProduction", trace::kQuery,
                  [&] { return m_project.FindProduction(name); });
}

// These iterators walk the project's own maps, not copies, so changes made through them reach the
// project, and they must not be used once their entries have been removed.
CMVApplData::TokenMap::iterator CMVAppl_Cl::GetTokensBegin() { return m_project.GetTokensBegin(); }
CMVApplData::TokenMap::iterator CMVAppl_Cl::GetTokensEnd() { return m_project.GetTokensEnd(); }
CMVApplData::ProductionMap::iterator CMVAppl_Cl::GetProductionsBegin()
{
    return m_project.GetProductionsBegin();
}
CMVApplData::ProductionMap::iterator CMVAppl_Cl::GetProductionsEnd()
{
    return m_project.GetProductionsEnd();
}
CMVApplData::ElementMap::iterator CMVAppl_Cl::GetElementsBegin()
{
    return m_project.GetElementsBegin();
}
CMVApplData::ElementMap::iterator CMVAppl_Cl::GetElementsEnd()
{
    return m_project.GetElementsEnd();
}

// ---- state -------------------------------------------------------------------

void CMVAppl_Cl::SetSelected(const std::string& name) { m_state->SetSelected(name); }

std::string CMVAppl_Cl::GetSelected() const { return m_state->GetSelected(); }

// Setting a flag that is already on changes nothing, so callers need not ask first.
void CMVAppl_Cl::SetStateOn(int32_t state)
{
    if (!m_state->Contains(state)) m_state->Add(state);
}

// Safe to call for a flag that is off: `SerRead` switches off `kStateKeepRegex` without knowing
// whether it was set.
void CMVAppl_Cl::SetStateOff(int32_t state)
{
    if (m_state->Contains(state)) m_state->Remove(state);
}

// ---- diagnostics ---------------------------------------------------------------

bool CMVAppl_Cl::HasStrongErrors() const
{
    return Traced("CMVAppl_Cl::HasStrongErrors", trace::kQuery,
                  [&] { return m_errors && m_errors->HasStrongErrors(); });
}

// A missing list counts as 0 diagnostics, so `GetError` refuses every index then and never reaches
// the null pointer.
int32_t CMVAppl_Cl::GetErrorCount() const
{
    return Traced("CMVAppl_Cl::GetErrorCount", trace::kQuery,
                  [&] { return m_errors ? m_errors->GetErrorCount() : 0; });
}

const CMVError& CMVAppl_Cl::GetError(int32_t i) const
{
    // The explicit return type is needed: without it the lambda would return a copy, and the
    // caller's reference would not lead to the list's entry. With 3 diagnostics the valid indexes
    // are 0 to 2; index 3 throws.
    return Traced("CMVAppl_Cl::GetError", trace::kQuery, [&]() -> const CMVError& {
        // A host's index is input: refused here, before the list's own
        // assertion could end the process.
        if (i < 0 || i >= GetErrorCount())
            throw std::out_of_range("diagnostic index " + std::to_string(i) + " out of range (" +
                                    std::to_string(GetErrorCount()) + " diagnostics)");
        return m_errors->GetError(i);
    });
}

void CMVAppl_Cl::ClearErrors()
{
    Traced("CMVAppl_Cl::ClearErrors", trace::kMethod, [&] {
        if (m_errors) m_errors->Clear();
    });
}

void CMVAppl_Cl::AddError(const CMVError& error)
{
    Traced("CMVAppl_Cl::AddError", trace::kQuery, [&] { m_errors->AddError(error); });
}

// `field`, `page` and `level` are neighbouring integers, so the compiler accepts them in the wrong
// order. An error in a production's action text is field 3, page 5, level 1; level 0 would make it
// a warning, which does not fail a compilation.
void CMVAppl_Cl::AddError(const std::string& text, const std::string& rulename, int32_t startPos,
                          int32_t endPos, int32_t field, uint8_t page, uint8_t level,
                          int32_t messageId, EHlpCtxKind kind)
{
    Traced("CMVAppl_Cl::AddError", trace::kQuery, [&] {
        m_errors->AddError(text, rulename, startPos, endPos, field, page, level, messageId, kind);
    });
}
