// The exported C functions and the static holder behind them.
//
// Every forwarding export runs through `Forward`: without the interface object
// it answers the neutral value at once; with it, whatever exception the
// operation lets pass is handed to the kept `OnException` and answered with
// the neutral value, so a C host never meets a C++ exception.
// Only one export works at a time: one called while another runs (from a
// callback of that one, or from another thread) is refused before it touches
// anything but the host's `OnException`.
#include "engine/exports.h"

#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include "engine/kiv_engine.h"
#include "foundation/fault.h"
#include "foundation/trace.h"
#include "interpreter/pluginmanager.h"
#include "persistence/engineversion.h"
#include "project/projectfault.h"
#include "runtime/mv_xerces.h"

namespace {

// Every export has the type under which the public C header declares it and
// hosts bind it: a call through a pointer of another type is undefined (and
// stops a host built with the function sanitizer at its first call).
template <typename Export, typename Declared>
constexpr bool kDeclaredAlike = std::is_same_v<Export, Declared>;
static_assert(kDeclaredAlike<decltype(&KivInit), KivInitFn>);
static_assert(kDeclaredAlike<decltype(&KivFree), KivFreeFn>);
static_assert(kDeclaredAlike<decltype(&KivGetApi), KivGetApiFn>);
static_assert(kDeclaredAlike<decltype(&KivGetVersionMajor), KivGetVersionFn>);
static_assert(kDeclaredAlike<decltype(&KivGetVersionMinor), KivGetVersionFn>);
static_assert(kDeclaredAlike<decltype(&KivGetVersionRelease), KivGetVersionFn>);
static_assert(kDeclaredAlike<decltype(&KivIsCommandlineProgram), KivIsCommandlineProgramFn>);
static_assert(kDeclaredAlike<decltype(&KivSetIsCommandlineProgram), KivSetIsCommandlineProgramFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnBeginDocument), KivSetOnBeginDocumentFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnEndDocument), KivSetOnEndDocumentFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnEnterProduction), KivSetOnEnterProductionFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnExitProduction), KivSetOnExitProductionFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnAcceptToken), KivSetOnAcceptTokenFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnBeginBranch), KivSetOnBeginBranchFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnEndBranch), KivSetOnEndBranchFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnParserMessage), KivSetOnParserMessageFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnException), KivSetOnExceptionFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnFileSuccess), KivSetOnFileSuccessFn>);
static_assert(kDeclaredAlike<decltype(&KivSetOnFileError), KivSetOnFileErrorFn>);
static_assert(kDeclaredAlike<decltype(&KivLoadProject), KivLoadProjectFn>);
static_assert(kDeclaredAlike<decltype(&KivCompileProject), KivCompileProjectFn>);
static_assert(kDeclaredAlike<decltype(&KivSetSourceRoot), KivSetTextFn>);
static_assert(kDeclaredAlike<decltype(&KivSetTargetRoot), KivSetTextFn>);
static_assert(kDeclaredAlike<decltype(&KivSetConfigParam), KivSetTextFn>);
static_assert(kDeclaredAlike<decltype(&KivTransformToFileN2One), KivTransformToFileN2OneFn>);
static_assert(kDeclaredAlike<decltype(&KivTransformToFileOne2One), KivTransformToFileOne2OneFn>);
static_assert(kDeclaredAlike<decltype(&KivBackupTransform), KivBackupTransformFn>);
static_assert(kDeclaredAlike<decltype(&KivTransformFile), KivTransformFileFn>);
static_assert(kDeclaredAlike<decltype(&KivTransformTextToText), KivTransformTextToTextFn>);
static_assert(kDeclaredAlike<decltype(&KivTransformTextToTree), KivTransformTextToTreeFn>);
static_assert(kDeclaredAlike<decltype(&KivEnableActions), KivEnableActionsFn>);
static_assert(kDeclaredAlike<decltype(&KivSetContinueFn), KivSetContinueFnFn>);

constexpr const char* kProgramLink = "/proc/self/exe";
constexpr const char* kCalledWhileBusy =
    "an export of the engine was called while another one runs (from inside a callback or "
    "from another thread); the call is refused";

// Made when the library is loaded, deleted when it is unloaded.
CStaticApi g_static;

// Set while an export works on the library's objects. The run's scopes,
// buffers and callbacks are in use until it returns, so a second export
// must not enter.
std::atomic<bool> g_busy{false};

// The `OnException` set through the export, for refusals: a refused call
// from another thread must not read the objects, which the running export
// may be deleting.
std::atomic<OnExceptionFn> g_refusalReport{nullptr};

void ReportRefusal()
{
    if (OnExceptionFn report = g_refusalReport.load()) {
        try {
            report(kCalledWhileBusy);
        } catch (...) {
        }
    }
}

// Holds `g_busy` for one export, when it was free.
class [[nodiscard]] CExclusiveCall {
public:
    CExclusiveCall() : m_entered(!g_busy.exchange(true, std::memory_order_acquire)) {}
    ~CExclusiveCall()
    {
        if (m_entered) g_busy.store(false, std::memory_order_release);
    }
    CExclusiveCall(const CExclusiveCall&) = delete;
    CExclusiveCall& operator=(const CExclusiveCall&) = delete;

    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

// `text` to the kept `OnException`; a callback that throws is not asked again.
void Report(const char* text)
{
    CMV_Api* api = g_static.GetApi();
    if (api == nullptr || api->GetOnException() == nullptr) return;
    try {
        api->GetOnException()(text);
    } catch (...) {
    }
}

// A C host is told the words of standard exceptions and of the runtime's
// messages; of every other root only "unknown error". Describing copies
// texts: when memory runs out there, the host is told so all the same.
void ReportCaught(const std::exception_ptr& error)
{
    try {
        const SFault fault = DescribeFault(error, &RecogniseProjectFault);
        Report(fault.TextIf(IsStandardFault(fault.root) || IsMessageFault(fault.root)).c_str());
    } catch (const std::bad_alloc& memory) {
        Report(memory.what());
    } catch (...) {
        Report(kUnknownFaultText);
    }
}

// `body(api)` with the interface object; `failed` without it or when an
// exception leaves the body.
template <typename Result, typename Body>
Result Forward(Result failed, Body&& body)
{
    const CExclusiveCall call;
    if (!call.Entered()) {
        ReportRefusal();
        return failed;
    }
    try {
        CMV_Api* api = g_static.GetApi();
        if (api == nullptr) return failed;
        return body(*api);
    } catch (...) {
        ReportCaught(std::current_exception());
    }
    return failed;
}

// The same for operations without result.
template <typename Body>
void ForwardVoid(Body&& body)
{
    Forward(false, [&](CMV_Api& api) {
        body(api);
        return true;
    });
}

// The host program's executable, or empty when the link cannot be read.
std::string HostProgramPath()
{
    boost::system::error_code error;
    const boost::filesystem::path path = boost::filesystem::read_symlink(kProgramLink, error);
    return error ? std::string() : path.string();
}

}  // namespace

// ---- the holder -------------------------------------------------------------

// The plug-in manager is made first: objects of this library destroyed at
// exit run the interpreter plug-in's code, so the manager, which unloads the
// plug-in when it is destroyed, must be destroyed after this holder, and exit
// destroys in the reverse order of making. Left to the order in which the
// linker happens to initialise the files, the plug-in could be unloaded
// first and the exit crash in a destructor whose code is gone.
CStaticApi::CStaticApi()
{
    // The XML platform's end is fixed before both are made: the
    // application's documents must be released before the platform is
    // terminated. The platform itself is initialised by the first document.
    morva::KeepXmlPlatform();
    PluginManager::Instance();
    Init();
}

CStaticApi::~CStaticApi() { Free(); }

void CStaticApi::Init()
{
    if (m_api || m_appl) return;
    try {
        const std::string path = HostProgramPath();
        m_appl = std::make_unique<CMVAppl_Cl>(path, true);
        m_appl->SetContinueFunction(m_continue);
        m_api = std::make_unique<CMV_Api>(path.c_str(), m_appl.get());
    } catch (...) {
        // Loading the library must not end the process: without the objects
        // every forwarding export answers false, 0 or null.
        m_api.reset();
        m_appl.reset();
    }
}

ContinueFn CStaticApi::SetContinueFunction(ContinueFn function)
{
    m_continue = function;
    if (m_appl) m_appl->SetContinueFunction(function);
    return m_continue;
}

void CStaticApi::Free()
{
    m_api.reset();
    m_appl.reset();
}

// ---- the exports -------------------------------------------------------------

void KivInit()
{
    const CExclusiveCall call;
    if (call.Entered()) {
        g_static.Init();
    } else {
        ReportRefusal();
    }
}

// Refused while another export runs: it would delete the objects under it.
void KivFree()
{
    const CExclusiveCall call;
    if (call.Entered()) {
        g_static.Free();
        g_refusalReport.store(nullptr);
    } else {
        ReportRefusal();
    }
}

CMV_Api* KivGetApi() { return g_static.GetApi(); }

int KivGetVersionMajor()
{
    return Forward<int>(engine_version::kMajor, [](CMV_Api& api) {
        return Traced("CMV_Api::GetVersionMajor", trace::kMethod,
                      [&] { return api.GetProductVersionMajor(); });
    });
}

int KivGetVersionMinor()
{
    return Forward<int>(engine_version::kMinor, [](CMV_Api& api) {
        return Traced("CMV_Api::GetVersionMinor", trace::kMethod,
                      [&] { return api.GetProductVersionMinor(); });
    });
}

int KivGetVersionRelease()
{
    return Forward<int>(engine_version::kRelease, [](CMV_Api& api) {
        return Traced("CMV_Api::GetVersionRelease", trace::kMethod,
                      [&] { return api.GetProductVersionRelease(); });
    });
}

bool KivIsCommandlineProgram()
{
    return Forward(false, [](CMV_Api& api) {
        return Traced("CMV_Api::IsCommandlineProgram", trace::kMethod,
                      [&] { return api.IsCommandlineProgram(); });
    });
}

void KivSetIsCommandlineProgram(bool value)
{
    ForwardVoid([&](CMV_Api& api) {
        Traced("CMV_Api::SetIsCommandlineProgram", trace::kMethod,
               [&] { api.SetIsCommandlineProgram(value); });
    });
}

void KivSetOnBeginDocument(OnBeginDocumentFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnBeginDocument(callback); });
}

void KivSetOnEndDocument(OnEndDocumentFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnEndDocument(callback); });
}

void KivSetOnEnterProduction(OnEnterProductionFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnEnterProduction(callback); });
}

void KivSetOnExitProduction(OnExitProductionFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnExitProduction(callback); });
}

void KivSetOnAcceptToken(OnAcceptTokenFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnAcceptToken(callback); });
}

void KivSetOnBeginBranch(OnBeginBranchFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnBeginBranch(callback); });
}

void KivSetOnEndBranch(OnEndBranchFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnEndBranch(callback); });
}

void KivSetOnParserMessage(OnParserMessageFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnParserMessage(callback); });
}

void KivSetOnException(OnExceptionFn callback)
{
    ForwardVoid([&](CMV_Api& api) {
        api.SetOnException(callback);
        g_refusalReport.store(callback);
    });
}

void KivSetOnFileSuccess(OnFileSuccessFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnFileSuccess(callback); });
}

void KivSetOnFileError(OnFileErrorFn callback)
{
    ForwardVoid([&](CMV_Api& api) { api.SetOnFileError(callback); });
}

bool KivLoadProject(const char* path)
{
    return Forward(false, [&](CMV_Api& api) { return api.LoadProject(path); });
}

bool KivCompileProject()
{
    return Forward(false, [](CMV_Api& api) { return api.CompileProject(); });
}

void KivSetSourceRoot(const char* root)
{
    ForwardVoid([&](CMV_Api& api) { api.SetSourceRoot(root); });
}

void KivSetTargetRoot(const char* root)
{
    ForwardVoid([&](CMV_Api& api) { api.SetTargetRoot(root); });
}

void KivSetConfigParam(const char* text)
{
    ForwardVoid([&](CMV_Api& api) { api.SetConfigParam(text); });
}

bool KivTransformToFileN2One(const char* source, const char* target, bool newScope, bool lastInput,
                             const char* extra)
{
    return Forward(false, [&](CMV_Api& api) {
        return api.TransformToFileN2One(source, target, newScope, lastInput, extra);
    });
}

bool KivTransformToFileOne2One(const char* source, const char* target, const char* extra)
{
    return Forward(false,
                   [&](CMV_Api& api) { return api.TransformToFileOne2One(source, target, extra); });
}

bool KivBackupTransform(const char* source, const char* backup, const char* target,
                        const char* extra)
{
    return Forward(
        false, [&](CMV_Api& api) { return api.BackupTransform(source, backup, target, extra); });
}

bool KivTransformFile(const char* source, const char* target, bool newScope, bool lastInput,
                      bool append, const char* extra)
{
    return Forward(false, [&](CMV_Api& api) {
        return api.TransformFile(source, target, newScope, lastInput, append, extra);
    });
}

const char* KivTransformTextToText(const char* text, bool newScope, bool lastInput,
                                   const char* extra)
{
    return Forward<const char*>(nullptr, [&](CMV_Api& api) {
        return api.TransformTextToText(text, newScope, lastInput, extra);
    });
}

bool KivTransformTextToTree(const char* text, bool newScope, bool lastInput, const char* extra)
{
    return Forward(false, [&](CMV_Api& api) {
        return api.TransformTextToTree(text, newScope, lastInput, extra);
    });
}

void KivEnableActions(bool on)
{
    ForwardVoid([&](CMV_Api& api) { api.EnableActions(on); });
}

ContinueFn KivSetContinueFn(ContinueFn function)
{
    const CExclusiveCall call;
    if (!call.Entered()) {
        ReportRefusal();
        return nullptr;
    }
    try {
        return Traced("continuefunction: SetContinueFunction", trace::kMethod,
                      [&] { return g_static.SetContinueFunction(function); });
    } catch (...) {
        return nullptr;
    }
}
