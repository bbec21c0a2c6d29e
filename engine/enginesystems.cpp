// The systems of a compilation: the sub-grammars that remain after the
// overlapping ones are melted, each analysed on its own and given its
// scanners, and the inclusion scanners attached to the productions.
//
// Data flow of `MakeSystems` (the compile driver calls it once, after every
// production is parsed and its code compiled):
//   1. overlapping sub-grammars are melted in the compile store;
//   2. the analysis prepares the graphs of the whole compilation;
//   3. per system, in name order: its symbol sets, its global scanners, and
//      the scanners of every node its start productions reach;
//   4. the start productions of inclusions, of script calls and of
//      look-aheads get their own next scanner from the first system that
//      holds them (with the overlap warnings 37, 36 and 38);
//   5. the main start production gets its next scanner.
// A token pattern that cannot be compiled stops only the step that met it
// and becomes a diagnostic; the compilation then fails through the list.
// The entry points are the engine members declared with the systems in
// engine.h; everything else here is private.
#include "engine/engine.h"
#include "engine/inclusiondiagnostics.h"

#include <string>
#include <utility>
#include <vector>

#include "analysis/compsymbolsets.h"
#include "analysis/visitormakescanner.h"
#include "foundation/compilerprogress.h"
#include "foundation/fault.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "persistence/optionsprod.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/mvtokenerror.h"
#include "project/projectfault.h"

namespace {

using engine_diagnostics::kProductionPage;

constexpr int32_t kScannerProgressKind = 5;  // global inclusion and scanner building

// Engine messages.
constexpr int32_t kUsedByItpOverlap = 36;
constexpr int32_t kInclusionOverlap = 37;
constexpr int32_t kLookAheadOverlap = 38;

constexpr uint32_t Bit(EProdOption option) { return static_cast<uint32_t>(option); }

// A token error as the analysis steps report it: always on the production
// page, in the definition text.
void AddAnalysisTokenError(CMVErrorData& errors, const SFault& error)
{
    errors.AddError(error.detail, error.rulename, error.start, error.start, kDefaultDgnField,
                    kProductionPage, kDgnLevelError, error.code, EHlpCtxKind::Token);
}

// A token error as the scanner steps report it: where the error says it lies.
void AddScannerTokenError(CMVErrorData& errors, const CMVTokenError& error)
{
    errors.AddError(error.GetString(), error.GetRulename(), error.GetPosition(),
                    error.GetPosition(), error.GetField(), error.GetPage(), kDgnLevelError,
                    error.IDS(), EHlpCtxKind::Token);
}

// The analysis steps' answer to what their work raised: a token error is
// the user's and becomes a diagnostic (false); a runtime message here means
// a broken assumption; every other exception passes unchanged.
template <class Body>
bool GuardAnalysisStep(CMVErrorData& errors, Body&& body)
{
    try {
        return body();
    } catch (...) {
        const SFault fault = DescribeFault(std::current_exception(), &RecogniseProjectFault);
        if (fault.root == EFaultRoot::TokenError) {
            AddAnalysisTokenError(errors, fault);
            return false;
        }
        if (IsMessageFault(fault.root)) throw CWhatErrorInternal(fault.text);
        throw;
    }
}

// The scanner steps' answer: a token error becomes a diagnostic (false).
template <class Body>
bool GuardScannerStep(CMVErrorData& errors, Body&& body)
{
    try {
        return body();
    } catch (const CMVTokenError& error) {
        AddScannerTokenError(errors, error);
        return false;
    }
}

// The links of a range, copied: the steps that walk them change the store.
template <class Range>
std::vector<CProduction_LINK*> LinksOf(const Range& range)
{
    std::vector<CProduction_LINK*> links;
    for (const auto& entry : range) links.push_back(entry.second);
    return links;
}

}  // namespace

bool CEngine_Cl::MakeSystems()
{
    return Traced("CEngine_Cl::MakeSystems", trace::kMethod, [&] {
        m_coData.MeltOverlaps();
        m_coData.SetActualSubData(m_coData.GetMainStartRulename(), systype::kMain);
        if (!CompSymbolSetsStart(/*bAll=*/true)) return false;

        // A failing system fails the compilation but does not keep the
        // others from their sets and scanners: every fault of the project
        // is reported in one compilation.
        bool ok = true;
        std::vector<std::pair<std::string, signed char>> systems;
        for (const auto& state : m_coData.LexicalStates())
            systems.emplace_back(state.first, static_cast<signed char>(state.second.second));
        for (const auto& [name, type] : systems) {
            m_coData.SetActualSubData(name, type);
            if (!CompSymbolSets(name, /*bComplete=*/false)) ok = false;
            std::vector<CProduction_LINK*> starts;
            for (CProduction_LINK* start : m_coData.MeltedStartrules()) starts.push_back(start);
            for (CProduction_LINK* start : starts)
                if (!MakeScanner(start)) ok = false;
            if (!ProgressStep(0)) return false;
        }

        // A start production's own scanner; a token pattern that cannot be
        // compiled is the user's fault and becomes a diagnostic here, as in
        // every other scanner step, instead of leaving the compilation as an
        // exception nobody reports with its text.
        auto ownScanner = [&](CProduction_LINK* start, const std::string& system) {
            return GuardScannerStep(*m_errors, [&] {
                MakeScanner(start, system);
                return true;
            });
        };
        const COptionsProjectGlobal& options = *m_project->GetProjectOptions();
        // The start productions of the three kinds read with the token set
        // of the first system that registered them.
        struct SStartKind {
            std::vector<CProduction_LINK*> starts;
            uint32_t bit;
            bool projectValue;
            int32_t message;
            bool alsoOwnSystem;  // warn also when that system is the production's own
        };
        const SStartKind kinds[] = {
            {LinksOf(m_coData.InclusionStartProds()), Bit(EProdOption::InclusionOverlapWarning),
             options.GetInclusionOverlapWarning(), kInclusionOverlap, false},
            {LinksOf(m_coData.StartProdsUsedByItp()), Bit(EProdOption::SubParserOverlapWarning),
             options.GetSubParserOverlapWarning(), kUsedByItpOverlap, true},
            {LinksOf(m_coData.LookAheadStartProds()), Bit(EProdOption::LookAheadOverlapWarning),
             options.GetLookAheadOverlapWarning(), kLookAheadOverlap, true},
        };
        for (const SStartKind& kind : kinds) {
            for (CProduction_LINK* start : kind.starts) {
                const std::string system = m_coData.FindFirstSystemnameOf(start);
                const std::string name = start->GetName();
                if (start->TestTotalOption(kind.bit, kind.projectValue) &&
                    (kind.alsoOwnSystem || system != name)) {
                    m_errors->AddError(GetStringWithParams(GetString(kind.message), name, system),
                                       "", kDgnPageCompile, kDgnLevelWarning, kind.message,
                                       EHlpCtxKind::Engine);
                }
                if (!ownScanner(start, system)) ok = false;
            }
        }

        if (!ownScanner(m_coData.GetMainStartRule(), m_coData.GetMainStartRulename())) ok = false;
        return ok;
    });
}

bool CEngine_Cl::CompSymbolSetsStart(bool bAll)
{
    return Traced("CEngine_Cl::CompSymbolSetsStart", trace::kMethod, [&] {
        if (!ProgressStep(0)) return false;
        return GuardAnalysisStep(*m_errors, [&] {
            if (!m_analysis)
                m_analysis =
                    std::make_shared<CCompSymbolSets>(&m_coData, m_errors, m_compilerProgress);
            return m_analysis->CompSymbolSets(bAll);
        });
    });
}

bool CEngine_Cl::CompSymbolSets(const std::string& startProduction, bool bComplete)
{
    return Traced("CEngine_Cl::CompSymbolSets", trace::kMethod, [&] {
        if (!ProgressStep(0)) return false;
        return GuardAnalysisStep(*m_errors, [&] {
            if (!m_analysis)
                m_analysis =
                    std::make_shared<CCompSymbolSets>(&m_coData, m_errors, m_compilerProgress);
            const COptionsProjectGlobal& options = *m_project->GetProjectOptions();
            if (!m_analysis->CompSymbolSets(
                    options.GetIsNullableWarning(), options.GetStartSuccNullableWarning(),
                    options.GetNoSkipFailAlt(), options.GetNoAnyFailAlt(), bComplete, &m_compiled))
                return false;
            CVisitorMakeScanner scanners(m_project, &m_coData);
            scanners.SetProgress(m_compilerProgress);
            scanners.MakeGlobalScanners(startProduction);
            return true;
        });
    });
}

bool CEngine_Cl::MakeScanner(CProduction_LINK* production)
{
    return Traced("CEngine_Cl::MakeScanner", trace::kMethod, [&] {
        return GuardScannerStep(*m_errors, [&] {
            CVisitorMakeScanner visitor(m_project, &m_coData);
            visitor.SetProgress(m_compilerProgress);
            if (production)
                m_compilerProgress->SetCurProduction(production->GetName(), kScannerProgressKind);
            // The visitor leaves a null production alone.
            visitor(production);
            return !visitor.IsStopped();
        });
    });
}

void CEngine_Cl::MakeScanner(CProduction_LINK* production, const std::string& system)
{
    Traced("CEngine_Cl::MakeScanner", trace::kMethod, [&] {
        if (!production) throw CWhatErrorInternal("xpStartRule is NULL");
        if (production->GetNextScanner()) return;
        if (system.empty()) throw CWhatErrorInternal("system doesn't exist");
        m_coData.SetActualSubData(system, systype::kAny);
        CVisitorMakeScanner scanners(m_project, &m_coData);
        scanners.SetProgress(m_compilerProgress);
        scanners.MakeScanner(production, production);
    });
}

bool CEngine_Cl::MakeInclusionScanner(CProduction_LINK* production)
{
    return Traced("CEngine_Cl::MakeInclusionScanner", trace::kMethod, [&] {
        return GuardScannerStep(*m_errors, [&] {
            if (!production || !production->GetIsParsed()) return false;
            const std::string inclusion = production->GetLocalInclusionProdName();
            if (!inclusion.empty() && inclusion != m_coData.GetGlobalInclusionName()) {
                CProduction_INCL* node = m_coData.FindInclusion(inclusion);
                // The inclusion reads with its own system's tokens; when its
                // sub-grammar was melted into another, with those of the
                // system that holds it now. Without a node the actual system
                // stays: nothing is built.
                if (node && !m_coData.SetActualSubData(inclusion, systype::kAny))
                    m_coData.SetActualSubData(m_coData.FindFirstSystemnameOf(node->GetLink()),
                                              systype::kAny);
                if (!node) {
                    engine_diagnostics::AddNoInclusionNode(*m_errors, inclusion);
                } else if (m_project->GetProjectOptions()->GetUseLATokenBuffer()) {
                    engine_diagnostics::AddInclusionsWithLaBuffer(*m_errors);
                } else {
                    production->SetInclusionIncl(node);
                    CVisitorMakeScanner visitor(m_project, &m_coData);
                    visitor.SetProgress(m_compilerProgress);
                    m_compilerProgress->SetCurProduction(production->GetName(),
                                                         kScannerProgressKind);
                    visitor.MakeInclusionScanner(node);
                    node->Accept(visitor, production->GetInclusionProd());
                    production->SetInclusionScanner();
                }
            } else if (m_coData.HasGlobalInclusion() && !production->HasLocalOptions()) {
                production->SetInclusionIncl(m_coData.GetGlobalInclusionIncl());
                production->SetInclusionScanner();
            }
            // The caller goes on with the next production whatever happened
            // here; faults are in the list.
            return false;
        });
    });
}

bool CEngine_Cl::MakeScannerForAll()
{
    return Traced("CEngine_Cl::MakeScannerForAll", trace::kMethod, [&] {
        return GuardScannerStep(*m_errors, [&] {
            m_coData.SetActualSubData(CCoData::kDummyStartName, systype::kMain);
            CVisitorMakeScanner visitor(m_project, &m_coData);
            visitor.SetProgress(m_compilerProgress);
            std::vector<CProduction_LINK*> links;
            for (CProduction_LINK* link : m_coData.LinkVals()) links.push_back(link);
            for (CProduction_LINK* link : links) visitor(link);
            return !visitor.IsStopped();
        });
    });
}
