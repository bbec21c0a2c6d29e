// The compile driver: how one compilation turns a project into sub-grammars.
//
// The only entry point is `ParseContextProduction`; the other operations here
// are its steps, public so that each can be driven on its own.
//
// Data flow of a compilation (the application object opens it with a fresh
// engine, `InitParserData` and a start scope):
//   1. the project-wide option checks;
//   2. the start production's text and, round by round, the texts of the
//      productions it calls are parsed into graphs registered in the compile
//      store's main sub-grammar (breadth-first, name order within a round);
//      the script code of the sub-grammar is compiled (enginecode.cpp);
//   3. productions that the texts and the code name as inclusions, as
//      sub-parsers of script code or as look-aheads get sub-grammars of their
//      own, compiled the same way, until nothing is pending;
//   4. sub-grammars that share productions are merged and each remaining one
//      gets its symbol sets and scanners (enginesystems.cpp);
//   5. inclusion scanners are attached and circular look-aheads checked.
// Faults in the user's project are diagnostics; a step answers false to stop
// the compilation, and any level-1 diagnostic fails it in the end.
#include "engine/engine.h"
#include "engine/inclusiondiagnostics.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/visitorcheckcyclicla.h"
#include "analysis/visitormakescanner.h"
#include "compiler/cosubdata.h"
#include "compiler/mvscanner.h"
#include "engine/notationlease.h"
#include "foundation/compilerprogress.h"
#include "foundation/enginetexts.h"
#include "foundation/ids_hlpctx_map.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/chainanswers.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/sharedscopes.h"
#include "notation/productionparser.h"
#include "persistence/optionsprojectglobal.h"
#include "project/mvappldata.h"
#include "project/token.h"
#include "runtime/message.h"

namespace {

using engine_diagnostics::kProductionPage;

// The progress kind handed with a production's name to the compiler
// progress: which sort of sub-grammar is being compiled.
constexpr int32_t kKindStart = 0;            // the start production and what it calls
constexpr int32_t kKindLookAhead = 1;        // a look-ahead production
constexpr int32_t kKindUsedByItp = 2;        // a production script code calls
constexpr int32_t kKindInclusion = 3;        // an inclusion production
constexpr int32_t kKindGlobalInclusion = 5;  // the global inclusion's scanners

// The step reported at the cancellation points of this driver.
constexpr int32_t kProgressStep = 1;

// Engine messages.
constexpr int32_t kInclusionWithParams = 39;     // "... may not have parameters!"
constexpr int32_t kTitleInclusionScanners = 42;  // "Scanner for inclusions"
constexpr int32_t kTitleGlobalInclusion = 43;    // "Scanner for global inclusions"
constexpr int32_t kTitleCircularLA = 44;         // "checking for circular look-aheads"
constexpr int32_t kNotInLookAhead = 52;          // "Parameters and local variables ..."
constexpr int32_t kInclusionNotFound = 57;       // "Inclusion "%s" not found!"

CWhatError InclusionNotFound(const std::string& name)
{
    return CWhatError(GetStringWithParams(GetResString<CEnginetexts>(kInclusionNotFound), name));
}

// Gives a call, after its sub-grammar's texts are parsed, what the called
// production declares: parameters, return type and the skip symbol that
// opens it; the called production counts as reachable from then on.
class CFO_SetLinkValues {
public:
    explicit CFO_SetLinkValues(CMVApplData* project) : m_project(project) {}

    void operator()(CProduction_NT* call)
    {
        const CProduction_LINK* production = ProductionNamed(call->GetName());
        CProduction_LINK* head = call->GetLink();  // the call's first child
        if (production == nullptr || head == nullptr) return;
        // The stored texts, not the head's compiled declarations.
        const CFunctionScript& declared = *production;
        if (declared.HasParams()) call->SetParams(declared.GetParams());
        if (declared.HasReturntype()) call->SetReturntype(declared.GetReturntype());
        call->SetSkipSym(head->GetSkipSym());
        head->SetIsReachable(true);
    }

private:
    // The project's production of a call's name, looked up once per name:
    // a production is called from many places, and the project's map
    // compares names slowly. The project does not change while the calls
    // are settled.
    const CProduction_LINK* ProductionNamed(const std::string& name)
    {
        const auto [found, added] = m_productions.try_emplace(name, nullptr);
        if (added) found->second = m_project->FindProduction(name);
        return found->second;
    }

    CMVApplData* m_project;                                                  // not owned
    std::unordered_map<std::string, const CProduction_LINK*> m_productions;  // by call name
};

// The names a production's text calls, walked depth-first without recursion
// (a chain of calls is as long as the user's grammar makes it): `enter` is
// asked for every called production found, in name order below each
// production, and answers whether the walk goes on inside it.
template <class Enter>
void WalkCalledProductions(const CCoData& store, const std::string& name, Enter&& enter)
{
    using Iterator = CCoData::DependencySet::const_iterator;
    std::vector<std::pair<Iterator, Iterator>> pending;
    pending.emplace_back(store.GetDependenciesBegin(name), store.GetDependenciesEnd(name));
    while (!pending.empty()) {
        auto& [next, end] = pending.back();
        if (next == end) {
            pending.pop_back();
            continue;
        }
        const std::string called = *next++;
        if (called.empty()) continue;
        CProduction_LINK* production = store.FindRepositoryLink(called);
        if (production == nullptr || !enter(production)) continue;
        pending.emplace_back(store.GetDependenciesBegin(called), store.GetDependenciesEnd(called));
    }
}

// A production that script code uses as a look-ahead although its code reads
// parameters or local variables, which a look-ahead does not have: the
// diagnostic points at the first node that does so.
void AddNotInLookAhead(CMVErrorData& errors, const CProduction_LINK& production)
{
    const CProduction* node = production.GetNotLAProd();
    const int32_t position = node != nullptr ? node->GetSourcePosition() : 0;
    errors.AddError(GetResString<CEnginetexts>(kNotInLookAhead), production.GetName(), position,
                    position, kDefaultDgnField, kProductionPage, kDgnLevelError, kNotInLookAhead,
                    EHlpCtxKind::Engine);
}

}  // namespace

bool CEngine_Cl::ParseContextProduction(CProduction_LINK* start)
{
    return Traced("CEngine_Cl::ParseContextProduction", trace::kMethod, [&] {
        if (start == nullptr) throw CWhatErrorInternal("start production is null");
        const CNotationLease lease(m_coData, *m_project->GetProjectOptions());
        if (!CheckOptions()) return false;

        const std::string globalInclusion = m_project->GetProjectOptions()->GetInclusionProd();
        if (!globalInclusion.empty()) {
            CProduction_LINK* inclusion = m_coData.FindRepositoryLink(globalInclusion);
            if (inclusion == nullptr) throw InclusionNotFound(globalInclusion);
            m_coData.AddStartProdForInclusion(inclusion);
        }

        if (!ParseStartProduction(start, /*lookAhead=*/false, kKindStart, /*addEof=*/true))
            return false;
        start->AddEof();

        // Every round parses at least the start production of what it takes
        // up, and only new texts queue new start productions: the rounds end.
        while (m_coData.HasTempNewStartProdForInclusion() ||
               m_coData.HasTempNewStartProdUsedByItp()) {
            if (!ParseInclusionProduction()) return false;
            if (!ParseUsedByItpProductions()) return false;
        }

        const std::string startName = start->GetName();
        m_coData.SetActualSubData(startName, systype::kMain);
        if (!globalInclusion.empty()) {
            CProduction_INCL* node = m_coData.FindInclusion(globalInclusion);
            if (node == nullptr) {
                engine_diagnostics::AddNoInclusionNode(*m_errors, globalInclusion);
                return false;
            }
            m_coData.SetGlobalInclusion(node);
        }

        if (!MakeSystems()) return false;

        CCompilerProgressAbstr& progress = *m_compilerProgress;
        if (CProduction_INCL* node = m_coData.GetGlobalInclusionIncl()) {
            // An inclusion that shares productions with another system was
            // merged into it: its scanners are that system's.
            if (!m_coData.SetActualSubData(node->GetName(), systype::kAny))
                m_coData.SetActualSubData(m_coData.FindFirstSystemnameOf(node->GetLink()),
                                          systype::kAny);
            CVisitorMakeScanner visitor(m_project, &m_coData);
            visitor.SetProgress(m_compilerProgress);
            progress.SetCurProduction(node->GetName(), kKindGlobalInclusion);
            progress.SetSubProcTitle(GetString(kTitleGlobalInclusion));
            visitor.MakeInclusionScanner(node);
            node->Accept(visitor, node->GetLink());
            // Every system's global scanner recognises the global inclusion.
            for (const auto& [name, system] : m_coData.LexicalStates()) {
                m_coData.SetActualSubData(name, static_cast<signed char>(system.second));
                if (CMVScanner* scanner = m_coData.GetGlobalScanner()) scanner->SetInclusion(node);
            }
        }

        progress.SetSubProcTitle(GetString(kTitleInclusionScanners));
        for (const auto& numbered : m_coData.LinksByNumber()) MakeInclusionScanner(numbered.second);

        start->SetIsStartRule(true);

        // The check walks the compilation's grammar from the main system,
        // whichever system the inclusion scanners left selected.
        m_coData.SetActualSubData(startName, systype::kMain);
        progress.SetSubProcTitle(GetString(kTitleCircularLA));
        CheckCircularLA();
        progress.SetSubProcTitle("");

        // Without actions, the bodies that may share their scope are marked.
        if (!m_actions) ShareBodyScopesWithoutActions(NumberedProductions());
        // The analysis is over: what only it reads goes before the run
        // tables are made, so that the two never take memory at once.
        for (const auto& numbered : m_coData.LinksByNumber())
            numbered.second->ReleaseUnitedFollowSet();
        m_coData.ReleaseLookupIndexes();
        // The run tables are the compiled program: made once, here, from
        // the finished graph.
        m_runTable.reset();
        BuildRunTable();
        m_compiled = true;
        return true;
    });
}

bool CEngine_Cl::ParseStartProduction(CProduction_LINK* start, bool lookAhead, int32_t kind,
                                      bool addEof)
{
    return Traced("CEngine_Cl::ParseStartProduction", trace::kMethod, [&] {
        if (!m_coData.IsLinkRegistered(start)) m_coData.Register(start);
        if (!ParseProduction(start, lookAhead, kind)) return false;
        // A round only queues productions whose texts are new: the rounds end.
        while (m_coData.HasTempLinks())
            if (!ParseContextSubProduction(lookAhead, kind)) return false;

        start->SetParseState(CProduction_LINK::kStartParsed);
        if (addEof) start->AddEof();
        FinishParserData();

        bool ok = true;
        if (lookAhead) {
            if (!ParseLAActionsOnly()) ok = false;
        } else if (!ParseMachines(/*actionsOff=*/!m_actions)) {
            ok = false;
        }
        while (m_coData.HasTempNewStartProdForLA())
            if (!ParseLookAheadProductions()) ok = false;
        return ok;
    });
}

bool CEngine_Cl::ParseProduction(CProduction_LINK* production, bool lookAhead, int32_t kind)
{
    return Traced("CEngine_Cl::ParseProduction", trace::kMethod, [&] {
        const COptionsProjectGlobal& options = *m_project->GetProjectOptions();
        if (lookAhead) {
            const std::string global = options.GetInclusionProd();
            if (!global.empty()) {
                CProduction_LINK* inclusion = m_coData.FindRepositoryLink(global);
                if (inclusion == nullptr) throw InclusionNotFound(global);
                m_coData.AddStartProdForInclusion(inclusion);
                m_coData.RegisterByName(inclusion);
            }
        }

        const std::string local = production->GetLocalInclusionProdName();
        if (!local.empty() && local != m_coData.GetGlobalInclusionName()) {
            CProduction_LINK* inclusion = m_coData.FindRepositoryLink(local);
            if (inclusion == nullptr) throw InclusionNotFound(local);
            if (options.GetUseLATokenBuffer())
                engine_diagnostics::AddInclusionsWithLaBuffer(*m_errors);
            m_coData.AddStartProdForInclusion(inclusion);
            if (lookAhead) m_coData.RegisterByName(inclusion);
        }

        if (production->GetIsParsed()) {
            if (!lookAhead) {
                VisitedLinks visited;
                FetchCalledProds(production, kind, visited);
            }
            return true;
        }

        if (!ProgressStep(kProgressStep)) return false;
        {
            const CNotationLease lease(m_coData, options);
            if (!production->ParseText(morva::CProductionParser::Instance(), m_errors, lookAhead))
                return false;
        }
        production->ResetToDefault();
        production->SetParseState(CProduction_LINK::kParsed);
        production->SetIsReachable(true);
        return ProgressStep(kProgressStep);
    });
}

bool CEngine_Cl::ParseContextSubProduction(bool lookAhead, int32_t kind)
{
    return Traced("CEngine_Cl::ParseContextSubProduction", trace::kMethod, [&] {
        // What this round parses queues the next round.
        const CCoData::LinkMap round(m_coData.TempLinks().begin(), m_coData.TempLinks().end());
        m_coData.ClearTempLinks();
        bool ok = true;
        for (const auto& [name, production] : round) {
            if (m_coData.IsLinkRegistered(production)) continue;
            m_coData.Register(production);
            m_compilerProgress->SetCurProduction(name, kind);
            if (!production->GetIsParsed()) {
                if (!ParseProduction(production, lookAhead, kind)) ok = false;
            } else {
                // Parsed for another sub-grammar: the two share it.
                m_coData.AddOverlap(production);
            }
        }
        return ok;
    });
}

bool CEngine_Cl::ParseInclusionProduction()
{
    return Traced("CEngine_Cl::ParseInclusionProduction", trace::kMethod, [&] {
        const CCoData::LinkMap round(m_coData.TempNewStartProdForInclusion().begin(),
                                     m_coData.TempNewStartProdForInclusion().end());
        m_coData.ClearTempNewStartProdForInclusion();
        bool ok = true;
        for (const auto& [name, production] : round) {
            if (production->HasParams())
                m_errors->AddError(
                    GetStringWithParams(GetResString<CEnginetexts>(kInclusionWithParams), name), "",
                    kDgnPageCompile, kDgnLevelWarning, kInclusionWithParams, EHlpCtxKind::Engine);
            if (production->GetIsParsed()) continue;
            m_coData.NewSubDataForInclusion(name);
            m_coData.SetActualSubData(name, systype::kInclusion);
            m_compilerProgress->SetCurProduction(name, kKindInclusion);
            if (!ParseStartProduction(production, /*lookAhead=*/false, kKindInclusion,
                                      /*addEof=*/false))
                ok = false;
            if (m_coData.LookAheadStartProdCount() != 0) {
                // The look-ahead part of the inclusion's code belongs to the
                // inclusion's sub-grammar, even when its first pass went on
                // into the sub-grammars of new look-ahead productions.
                m_coData.SetActualSubData(name, systype::kInclusion);
                if (!ParseStartProduction(production, /*lookAhead=*/true, kKindInclusion,
                                          /*addEof=*/false))
                    ok = false;
            }
        }
        return ok;
    });
}

bool CEngine_Cl::ParseUsedByItpProductions()
{
    return Traced("CEngine_Cl::ParseUsedByItpProductions", trace::kMethod, [&] {
        const CCoData::LinkMap round(m_coData.TempNewStartProdUsedByItp().begin(),
                                     m_coData.TempNewStartProdUsedByItp().end());
        m_coData.ClearTempNewStartProdUsedByItp();
        bool ok = true;
        for (const auto& [name, production] : round) {
            if (production->GetIsParsed()) {
                m_coData.SetActualSubData(m_coData.FindFirstSystemnameOf(production),
                                          systype::kAny);
                m_coData.AddOverlap(production);
                continue;
            }
            m_coData.NewSubDataUsedByItp(production);
            m_coData.SetActualSubData(name, systype::kUsedByItp);
            m_compilerProgress->SetCurProduction(name, kKindUsedByItp);
            if (!ParseStartProduction(production, /*lookAhead=*/false, kKindUsedByItp,
                                      /*addEof=*/true))
                ok = false;
        }
        for (CProduction_LINK* production : m_coData.LinkVals())
            m_coData.AddSemanticLink(production);
        return ok;
    });
}

bool CEngine_Cl::ParseLookAheadProductions()
{
    return Traced("CEngine_Cl::ParseLookAheadProductions", trace::kMethod, [&] {
        const CCoData::LinkMap round(m_coData.TempNewStartProdForLA().begin(),
                                     m_coData.TempNewStartProdForLA().end());
        m_coData.ClearTempNewStartProdForLA();
        bool ok = true;
        for (const auto& [name, production] : round) {
            if (production->GetIsParsed()) {
                m_coData.AddOverlap(production);
                m_coData.RegisterByName(production);
                VisitedLinks visited;
                FetchCalledLookAheadProds(production, visited);
            } else {
                m_coData.NewSubDataForLookAhead(production);
                m_coData.SetActualSubData(name, systype::kLookAhead);
                m_compilerProgress->SetCurProduction(name, kKindLookAhead);
                if (!ParseStartProduction(production, /*lookAhead=*/true, kKindLookAhead,
                                          /*addEof=*/false))
                    ok = false;
            }
            if (!production->CanBeUsedInLA()) AddNotInLookAhead(*m_errors, *production);
        }
        return ok;
    });
}

void CEngine_Cl::FetchCalledProds(CProduction_LINK* production, int32_t kind, VisitedLinks& visited)
{
    Traced("CEngine_Cl::FetchCalledProds", trace::kMethod, [&] {
        if (production == nullptr) return;
        const bool takeOver = kind == kKindUsedByItp || kind == kKindInclusion;
        WalkCalledProductions(m_coData, production->GetName(), [&](CProduction_LINK* called) {
            if (takeOver && !m_coData.IsLinkRegistered(called)) m_coData.Register(called);
            return visited.emplace(called->GetName(), called).second;
        });
    });
}

void CEngine_Cl::FetchCalledLookAheadProds(CProduction_LINK* production, VisitedLinks& visited)
{
    Traced("CEngine_Cl::FetchCalledLookAheadProds", trace::kMethod, [&] {
        if (production == nullptr) return;
        try {
            WalkCalledProductions(m_coData, production->GetName(), [&](CProduction_LINK* called) {
                m_coData.RegisterByName(called);
                if (called->GetIsParsed()) m_coData.AddOverlap(called);
                if (visited.count(called->GetName()) != 0) return false;
                if (!called->CanBeUsedInLA()) AddNotInLookAhead(*m_errors, *called);
                visited.emplace(called->GetName(), called);
                return true;
            });
        } catch (const morva::CMV_Message& message) {
            throw CWhatError(message.GetText());
        }
    });
}

void CEngine_Cl::FinishParserData()
{
    Traced("CEngine_Cl::FinishParserData", trace::kMethod, [&] {
        const CCoSubData* actual = m_coData.GetActualSubData();
        if (actual == nullptr) return;
        CFO_SetLinkValues setLinkValues(m_project);
        // Every call asks its production's skip symbol, found down the
        // production's leading calls: each descent is walked once.
        const CLeadingCallsPass leadingCalls;
        for (CProduction_NT* call : actual->NTermVals()) setLinkValues(call);
    });
}

void CEngine_Cl::CheckCircularLA()
{
    Traced("CEngine_Cl::CheckCircularLA", trace::kMethod, [&] {
        CVisitorCheckCyclicLA::NameSet names;
        CVisitorCheckCyclicLA::VisitedSet visited;
        std::string circle;
        CVisitorCheckCyclicLA check(&m_coData, m_errors, &names, &visited, &circle);
        for (CProduction_LINK* production : m_coData.LinkVals()) check(production);
    });
}

std::vector<CProduction_LINK*> CEngine_Cl::NumberedProductions() const
{
    std::vector<CProduction_LINK*> heads;
    for (const auto& numbered : m_coData.LinksByNumber()) heads.push_back(numbered.second);
    return heads;
}

const CRunTable& CEngine_Cl::GetRunTable() const
{
    if (m_runTable) return *m_runTable;
    // A compilation that stopped at its conflicts made no tables; the
    // listing of its steps makes them from the graph as it stands.
    return BuildRunTable();
}

const CRunTable& CEngine_Cl::BuildRunTable() const
{
    return Traced("CEngine_Cl::BuildRunTable", trace::kMethod, [&]() -> const CRunTable& {
        CRunTable::TokenNames names;
        for (const CToken* token : m_coData.Tokens())
            if (token) names.emplace(token->GetSym(), token->GetName());
        std::unordered_map<const CNodeScanner*, int32_t> numbers;
        for (const CMVScanner* scanner : m_coData.Scanners())
            numbers.emplace(scanner, static_cast<int32_t>(numbers.size()));
        return m_runTable.emplace(CRunTable::Build(
            NumberedProductions(), std::move(names), [&](const CNodeScanner* scanner) {
                const auto found = numbers.find(scanner);
                return found == numbers.end() ? CRunTable::kNone : found->second;
            }));
    });
}
