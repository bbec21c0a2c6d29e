// Compiling a loaded project: where the compile pipeline starts.
//
// Data flow of one compilation:
// 1. The start rule: the "Startrule" option, else the production named like
//    the project file; it becomes the selected name that runs start from.
// 2. `CompileContextProduction` drops what an earlier compilation attached to
//    the project's elements (`ResetScripts`) and computes every token's
//    regular expression. A token that fails ends the compilation here, before
//    any engine exists.
// 3. A new engine (`NewEngine`) takes the diagnostic list, the output streams,
//    the actions flag and the nine engine callbacks; its compile store is
//    prepared for the start production and a start scope opened for the
//    compilation (engine/enginestartscope.cpp).
// 4. The engine's compile driver (engine/enginecompile.cpp) parses every
//    reachable production, its script code (engine/enginecode.cpp) and builds
//    symbol sets and scanners per sub-grammar (engine/enginesystems.cpp).
// 5. The compilation succeeds when the diagnostic list holds no level-1
//    entry; state 5 then marks it. Faults of the user's project are
//    diagnostics throughout; the exceptions a compile step raises become one
//    diagnostic each, named after the start production.
// Every compilation starts from an empty diagnostic list, so the list, and
// what a failed compilation reports, hold only what this compilation found:
// a repeated compilation does not report an earlier one's errors again.
// A failed compilation's level-1 diagnostics reach `OnException` once each:
// through the failed start scope that tells them itself, or through
// `ReportErrors` afterwards, with or without an engine.
#include "engine/appl.h"

#include <exception>

#include "foundation/applrestexts.h"
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_link.h"
#include "persistence/optionsprojectglobal.h"
#include "project/elementscript.h"
#include "project/projectfault.h"
#include "project/token.h"
#include "project/tokenregex.h"
#include "runtime/message.h"

namespace {

constexpr int32_t kNoStartRule = 32;  // "No start rule set in project: "
// Where an exception that ended a compilation is shown.
constexpr int32_t kCompileField = 2;
constexpr uint8_t kCompilePage = 5;

}  // namespace

bool CMVAppl_Cl::CompileProject()
{
    return Traced("CMVAppl_Cl::CompileProject", trace::kMethod, [&] {
        m_errorsReported = false;
        ClearErrors();
        std::string failure;
        try {
            const std::string name = GetProjectStartRuleName();
            if (name.empty()) {
                failure = GetString(kNoStartRule) + GetProjectOptions()->GetProjectName();
            } else {
                SetSelected(name);
                return CompileContextProduction(FindProduction(name), /*skipTypeChecks=*/false);
            }
        } catch (...) {
            // Standard exceptions tell their own words; the rest is "unknown error".
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            failure = fault.TextIf(IsStandardFault(fault.root));
        }
        // Outside the handlers: an exception of the callback itself is not
        // reported to it again; it leaves after the log line.
        ReportException(failure);
        return false;
    });
}

std::string CMVAppl_Cl::GetProjectStartRuleName() const
{
    return Traced("CMVAppl_Cl::GetProjectStartRuleName", trace::kMethod, [&] {
        std::string name = GetProjectOptions()->GetStartrule();
        if (name.empty()) name = GetProjectName();
        // A "Startrule" naming a missing production gives no start rule,
        // even when one is named like the project.
        if (name.empty() || !FindProduction(name)) return std::string();
        return name;
    });
}

void CMVAppl_Cl::AddCompileError(const std::string& text, const std::string& rulename,
                                 int32_t position, int32_t messageId, EHlpCtxKind kind)
{
    m_errors->AddError(text, rulename, position, position, kCompileField, kCompilePage,
                       kDgnLevelError, messageId, kind);
}

bool CMVAppl_Cl::CompileContextProduction(CProduction_LINK* start, bool skipTypeChecks)
{
    return Traced("CMVAppl_Cl::CompileContextProduction", trace::kMethod, [&] {
        // Every exception below is reported under the start production,
        // whichever production raised it.
        const std::string startName = start ? start->GetName() : std::string();
        m_errorsReported = false;
        try {
            ResetScripts();
            if (!ComputeAllRegexTexts(/*fromScratch=*/false)) return false;
            NewEngine();
            m_engine->InitCompile();
            m_engine->InitParserData(start);
            if (!NewWorkbenchStartScope(skipTypeChecks)) {
                m_errorsReported = true;
                return false;
            }
            if (!m_engine->ParseContextProduction(start)) {
                OnCompileError();
                return false;
            }
            if (m_errors->HasStrongErrors()) return false;
            SetStateOn(kStateCompiled);
            return true;
        } catch (...) {
            // The engine's errors (`CObjectEx` and `CUserAbort` too) and the
            // runtime's messages become one diagnostic; only a parse error
            // keeps its position and message id. Every other root passes on.
            const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
            if (fault.root == EFaultRoot::ParseError) {
                AddCompileError(fault.text, startName, fault.end, fault.code, EHlpCtxKind::Parse);
            } else if (IsEngineFault(fault.root) || IsMessageFault(fault.root)) {
                AddCompileError(fault.text, startName, 0, 0, EHlpCtxKind::None);
            } else {
                throw;
            }
        }
        return false;
    });
}

bool CMVAppl_Cl::ComputeAllRegexTexts(bool fromScratch)
{
    return Traced("CMVAppl_Cl::ComputeAllRegexTexts", trace::kMethod, [&] {
        // Kept expressions are reused only while state 3 says they are valid.
        const bool all = fromScratch || !m_state->Contains(kStateKeepRegex);
        return ::ComputeAllRegexTexts(m_project.GetTokensBegin(), m_project.GetTokensEnd(),
                                      *m_errors, all);
    });
}

void CMVAppl_Cl::NewEngine()
{
    Traced("CMVAppl_Cl::NewEngine", trace::kMethod, [&] {
        m_engine.reset();
        ClearPreprocessor();
        m_engine =
            std::make_unique<CEngine_Cl>(&m_project, &m_out, &m_wout, m_errors.get(), m_actions);
        // Callbacks, progress displays and the continue function set while
        // no engine existed reach this one now.
        m_engine->SetCallbacks(&m_callbacks);
        HandProgressToEngine();
    });
}

void CMVAppl_Cl::AssertEngine() const
{
    if (!m_engine) throw CWhatErrorInternal("engine == NULL");
}

void CMVAppl_Cl::ClearCompiler(bool keep)
{
    Traced("CMVAppl_Cl::ClearCompiler", trace::kMethod, [&] {
        SetStateOff(kStateCompiledExtra);
        SetStateOff(kStateCompiled);
        SetStateOff(kStateCompiledMore);
        if (!m_engine) return;
        m_engine->Clear(keep);
        m_engine.reset();
    });
}

void CMVAppl_Cl::ResetScripts()
{
    Traced("CMVAppl_Cl::ResetScripts", trace::kMethod, [&] {
        for (auto it = m_project.GetTokensBegin(); it != m_project.GetTokensEnd(); ++it)
            it->second->Reset();
        for (auto it = m_project.GetProductionsBegin(); it != m_project.GetProductionsEnd(); ++it)
            it->second->Reset(/*resetSymbol=*/true);
        for (auto it = m_project.GetElementsBegin(); it != m_project.GetElementsEnd(); ++it)
            it->second->Reset();
        SetStateOff(kStateCompiledExtra);
        SetStateOff(kStateCompiled);
        SetStateOff(kStateCompiledMore);
    });
}

bool CMVAppl_Cl::NewWorkbenchStartScope(bool skipTypeChecks)
{
    return Traced("CMVAppl_Cl::NewWorkbenchStartScope", trace::kMethod, [&] {
        AssertEngine();
        // Output mode 0; the element scripts only when actions are compiled.
        // A false answer has reported the errors to `OnException` already.
        return m_engine->NewStartScope(/*outputMode=*/false, skipTypeChecks,
                                       /*withElements=*/m_actions, /*out=*/nullptr);
    });
}

bool CMVAppl_Cl::NewTransformationStartScope()
{
    return Traced("CMVAppl_Cl::NewTransformationStartScope", trace::kMethod, [&] {
        AssertEngine();
        // Runs may redirect their output to files, and see every element script.
        return m_engine->NewStartScope(/*outputMode=*/true, /*skipTypeChecks=*/false,
                                       /*withElements=*/true, /*out=*/nullptr);
    });
}

void CMVAppl_Cl::OnCompileError()
{
    Traced("CMVAppl_Cl::OnCompileError", trace::kMethod, [&] {
        if (!m_engine) {
            ResetScripts();
        } else if (!m_engine->IsCompiled()) {
            m_engine->Reset();
            ResetScripts();
        }
    });
}

void CMVAppl_Cl::ReportErrors()
{
    Traced("CMVAppl_Cl::ReportErrors", trace::kMethod, [&] {
        if (m_errorsReported) return;
        if (m_engine) {
            m_engine->ReportErrors();
            return;
        }
        // A compilation that failed on the tokens' definitions made no engine;
        // its reasons reach the host all the same: a failure without them
        // leaves the host nothing to mend.
        if (!m_callbacks.onException) return;
        for (int32_t i = 0; i < m_errors->GetErrorCount(); ++i) {
            const CMVError& error = m_errors->GetError(i);
            if (error.GetDgnLevel() == kDgnLevelError)
                m_callbacks.onException(error.GetErrorString().c_str());
        }
    });
}
