#include "engine/engine.h"

#include "analysis/compsymbolsets.h"
#include "engine/inclusiondiagnostics.h"

#include "foundation/enginetexts.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/language.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "interpreter/itp_pstateplugin.h"
#include "interpreter/scopes.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "runtime/mv_xerces.h"
#include "grammar/production_link.h"

namespace {

constexpr int kLocalInclusionNotFound = 59;  // engine message: local inclusion missing

const SEngineStepResult kNotDrivenResult{nullptr, CEngine_Cl::kNotDriven};

// The callbacks of an engine no host record was given to: none.
const SHostCallbacks kNoCallbacks{};

}  // namespace

// The store is declared before the parse state, so it already exists when the body gives the parse
// state the address of its inclusion table.
CEngine_Cl::CEngine_Cl(CMVApplData* project, CRunOutput* out, std::wostringstream* wout,
                       CMVErrorData* errors, bool actions)
    : m_out(out),
      m_wout(wout),
      m_errors(errors),
      m_project(project),
      m_coData(errors, project),
      m_parseState(nullptr, nullptr, nullptr),
      m_actions(actions),
      m_engineTexts(GetResTexts<CEnginetexts>()),
      m_callbacks(&kNoCallbacks)
{
    Traced("CEngine_Cl::CEngine_Cl", trace::kMethod, [] {});
    // The store lives as long as the engine, and so does its table.
    m_parseState.Run().inclusions = &m_coData.InclusionNumbers();
}

CEngine_Cl::~CEngine_Cl()
{
    // A destructor is noexcept by default, so an exception leaving it would end the process.
    try {
        Traced("CEngine_Cl::~CEngine_Cl", trace::kMethod, [&] {
            DropRunPlugin();
            m_analysis.reset();
            m_startScope.reset();
            m_oracle.reset();
            m_xmlWriter.reset();
            // The store drops the plug-in and its scanners while the parse
            // state it knows is still alive.
            m_coData.Clear(true);
        });
    } catch (...) {
        // Logged by the trace wrapper; a destructor ends quietly.
    }
}

// This overload and the fifteen below leave their node untouched and give the same answer, a null
// pointer with code 4.
SEngineStepResult CEngine_Cl::Step(CProduction&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_LINK&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_COND&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_T&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_IF&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_BR&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_NT&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_ALT&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_OPT&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_OREP&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_REP&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_SEM&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_INCL&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_COUNT&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_SKIP&) { return kNotDrivenResult; }
SEngineStepResult CEngine_Cl::Step(CProduction_ANY&) { return kNotDrivenResult; }

// May be called repeatedly: without a plug-in the output reset is skipped and the pointer is just
// set to null again.
void CEngine_Cl::DropRunPlugin()
{
    if (m_parseState.Plugin()) m_parseState.ResetOutput();
    m_parseState.SetPlugin(nullptr);
}

// `bAll` only decides how much of the store goes; the other members are dropped either way. The
// compiled flag keeps its value here, unlike in `Reset`.
void CEngine_Cl::Clear(bool bAll)
{
    Traced("CEngine_Cl::Clear", trace::kMethod, [&] {
        m_analysis.reset();
        m_startScope.reset();
        ResetCoData(bAll);
        m_oracle.reset();
        m_xmlWriter.reset();
    });
}

void CEngine_Cl::Reset()
{
    Traced("CEngine_Cl::Reset", trace::kMethod, [&] {
        ResetCoData(false);
        m_oracle.reset();
        // From here `IsCompiled` answers false, and `PrepareStart` refuses a run, until
        // `SetCompiled(true)`.
        m_compiled = false;
    });
}

void CEngine_Cl::ResetCoData(bool bAll)
{
    Traced("CEngine_Cl::ResetCoData", trace::kMethod, [&] {
        // The plug-in is the store's: the state lets go of it first.
        DropRunPlugin();
        m_coData.Clear(bAll);
    });
}

void CEngine_Cl::InitCompile()
{
    Traced("CEngine_Cl::InitCompile", trace::kMethod, [] {});
}

// Neither the step number nor the host's continue function is consulted here; an override has to
// return false to cancel.
bool CEngine_Cl::ProgressStep(int32_t)
{
    return Traced("CEngine_Cl::ProgressStep", trace::kQuery, [] { return true; });
}

std::string CEngine_Cl::GetString(int32_t id)
{
    return Traced("CEngine_Cl::GetString", trace::kQuery, [&] {
        if (!m_engineTexts) return std::string();
        // The message table is shared by the whole process, so the language is set again before
        // each lookup instead of once at construction.
        m_engineTexts->SetLanguage(GetCurrentLanguage());
        const char* text = m_engineTexts->GetString(id);
        // A missing text comes back as null, from which a std::string must not be built.
        return text ? std::string(text) : std::string();
    });
}

void CEngine_Cl::SetCallbacks(const SHostCallbacks* record)
{
    // Null selects the empty record, which keeps `m_callbacks` safe to dereference in the getters.
    m_callbacks = record ? record : &kNoCallbacks;
    m_parseState.SetCallbacks(*m_callbacks);
}

void CEngine_Cl::SetProgress(CProgressAbstr* run, CCompilerProgressAbstr* compile,
                             ContinueFn function)
{
    Traced("CEngine_Cl::SetProgress", trace::kMethod, [&] {
        m_continue = function;
        m_ownCompilerProgress.SetContinuePtr(function);
        m_parseState.Run().progress = run ? run : &CommandLineRunProgress();
        m_parseState.Run().continueFn = function;
        m_compilerProgress = compile ? compile : &m_ownCompilerProgress;
        // An analysis that already exists would otherwise keep reporting to the display it was
        // given before.
        if (m_analysis) m_analysis->SetProgress(m_compilerProgress);
    });
}

void CEngine_Cl::ReportErrors()
{
    Traced("CEngine_Cl::ReportErrors", trace::kMethod, [&] {
        const OnExceptionFn report = m_callbacks->onException;
        if (!report || !m_errors) return;
        for (int32_t i = 0; i < m_errors->GetErrorCount(); ++i) {
            const CMVError& error = m_errors->GetError(i);
            // Diagnostics of other levels are passed over. The list is left as it is, so a second
            // call hands the same texts over again.
            if (error.GetDgnLevel() == kDgnLevelError) report(error.GetErrorString().c_str());
        }
    });
}

void CEngine_Cl::InitParserData(CProduction_LINK* startProduction)
{
    Traced("CEngine_Cl::InitParserData", trace::kMethod, [&] {
        // Emptying the store first keeps results of an earlier compilation out of the new one.
        ResetCoData(false);
        m_coData.Init(startProduction, &m_parseState);
    });
}

// Only the first check stops the compilation. A missing local inclusion is recorded and the walk
// goes on, so three productions naming unknown inclusions give three diagnostics and still the
// answer true.
bool CEngine_Cl::CheckOptions()
{
    return Traced("CEngine_Cl::CheckOptions", trace::kMethod, [&] {
        const COptionsProjectGlobal* options = m_project->GetProjectOptions();
        // The look-ahead token buffer and a project-wide inclusion production exclude each other;
        // either one alone passes.
        if (options->GetUseLATokenBuffer() && !options->GetInclusionProd().empty()) {
            engine_diagnostics::AddInclusionsWithLaBuffer(*m_errors);
            return false;
        }
        for (auto it = m_project->GetProductionsBegin(); it != m_project->GetProductionsEnd();
             ++it) {
            const CProduction_LINK* production = it->second;
            if (!production || !production->HasLocalOptions()) continue;
            const std::string inclusion = production->GetLocalInclusionProdName();
            // An empty name means the production's local options set no inclusion, which is no
            // fault.
            if (inclusion.empty() || m_project->FindProduction(inclusion)) continue;
            const std::string name = production->GetName();
            m_errors->AddError(
                GetStringWithParams(GetResString<CEnginetexts>(kLocalInclusionNotFound), inclusion,
                                    name),
                name, engine_diagnostics::kProductionPage, kDgnLevelError, 0, EHlpCtxKind::Engine);
        }
        return true;
    });
}
