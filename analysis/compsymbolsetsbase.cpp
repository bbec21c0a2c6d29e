#include "analysis/compsymbolsetsbase.h"

#include <map>
#include <set>

#include "analysis/fofillerrors.h"
#include "analysis/visitorcheckderiveterminals.h"
#include "analysis/visitorcompfollownode.h"
#include "analysis/visitorgengraph.h"
#include "compiler/codata.h"
#include "compiler/cosubdata.h"
#include "foundation/compilerprogress.h"
#include "foundation/enginetexts.h"
#include "foundation/mverrordata.h"
#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "grammar/production_link.h"

namespace {
// Engine texts shown while the graphs are prepared.
constexpr int kTitleDerivation = 45;   // "checking derivation to terminals"
constexpr int kTitleFollowNodes = 46;  // "computing follow nodes"
// The progress kind handed with the empty production name; only passed on.
constexpr int32_t kAnalysisProgressKind = 5;
}  // namespace

CCompSymbolSetsBase::CCompSymbolSetsBase(CCoData* coData, CMVErrorData* errors,
                                         CCompilerProgressAbstr* progress)
    : m_pCoData(coData), m_pErrorData(errors), m_pProgress(progress)
{
    Traced("CCompSymbolSetsBase::CCompSymbolSetsBase", trace::kMethod, [] {});
}

CCompSymbolSetsBase::~CCompSymbolSetsBase()
{
    Traced("CCompSymbolSetsBase::~CCompSymbolSetsBase", trace::kMethod, [] {});
}

std::vector<CProduction_LINK*> CCompSymbolSetsBase::CompilationRules() const
{
    std::vector<CProduction_LINK*> rules;
    for (const auto& entry : m_pCoData->LinksByNumber()) rules.push_back(entry.second);
    return rules;
}

std::vector<CProduction_LINK*> CCompSymbolSetsBase::OwnRules() const
{
    std::vector<CProduction_LINK*> rules;
    if (CCoSubData* current = m_pCoData->GetActualSubData()) {
        for (CProduction_LINK* rule : current->OwnLinkVals()) rules.push_back(rule);
    }
    return rules;
}

std::vector<CProduction_LINK*> CCompSymbolSetsBase::RegisteredRules() const
{
    std::vector<CProduction_LINK*> rules;
    for (CProduction_LINK* rule : m_pCoData->LinkVals()) rules.push_back(rule);
    return rules;
}

std::vector<CProduction_LINK*> CCompSymbolSetsBase::RulesOf(bool bAll) const
{
    return bAll ? CompilationRules() : RegisteredRules();
}

void CCompSymbolSetsBase::ShowTitle(int id)
{
    if (m_pProgress) m_pProgress->SetSubProcTitle(GetString(id));
}

bool CCompSymbolSetsBase::ProgressStep()
{
    return Traced("CCompSymbolSetsBase::ProgressStep", trace::kStep, [&] {
        return m_pProgress == nullptr || !m_pProgress->IsRunning() || m_pProgress->Step();
    });
}

std::string CCompSymbolSetsBase::GetString(int id)
{
    return Traced("CCompSymbolSetsBase::GetString", trace::kStep,
                  [&] { return GetResString<CEnginetexts>(id); });
}

bool CCompSymbolSetsBase::CompSymbolSets(bool bAll)
{
    return Traced("CCompSymbolSetsBase::CompSymbolSets(bool bAll)", trace::kMethod, [&] {
        if (m_pProgress) m_pProgress->SetCurProduction("", kAnalysisProgressKind);
        const std::vector<CProduction_LINK*> rules = bAll ? CompilationRules() : OwnRules();
        // A rule without a body stops the analysis; the engine ends the
        // compilation on the answer, so nothing is reported here.
        bool complete = true;
        for (CProduction_LINK* rule : rules) {
            if (rule->GetFirstChild() == nullptr) complete = false;
        }
        if (!complete) return false;
        if (!ProgressStep()) return false;
        CVisitorGenGraph generate;
        for (CProduction_LINK* rule : rules) generate(rule);
        if (!ProgressStep()) return false;
        ShowTitle(kTitleDerivation);
        if (CheckDeriveTerminals(bAll)) return false;
        if (!ProgressStep()) return false;
        CompAllFollowNodes(bAll);
        return ProgressStep();
    });
}

bool CCompSymbolSetsBase::CompSymbolSets(bool, bool, bool, bool, bool, bool*)
{
    return Traced("CCompSymbolSetsBase::CompSymbolSets", trace::kMethod, [] { return false; });
}

bool CCompSymbolSetsBase::CheckDeriveTerminals(bool bAll)
{
    return Traced("CCompSymbolSetsBase::CheckDeriveTerminals", trace::kMethod, [&] {
        std::set<CProduction*> derivable;
        bool changed = true;
        CVisitorCheckDeriveTerminals check(&derivable, m_pErrorData, &changed);
        const std::vector<CProduction_LINK*> rules = RulesOf(bAll);
        // The set only grows, and a rule's answer can change only when a rule
        // its walk waited for has joined. So after one sweep over all rules
        // only those waiting rules are checked again, in list order, until
        // none joins: the same set as repeated sweeps, without a sweep per
        // link of a long call chain.
        CVisitorCheckDeriveTerminals::Waiting waiting;
        std::vector<CProduction*> joined;
        check.Track(&waiting, &joined);
        std::map<CProduction*, size_t> place;
        for (size_t i = 0; i < rules.size(); ++i) place.emplace(rules[i], i);
        for (CProduction_LINK* rule : rules) check(rule);
        while (!joined.empty()) {
            std::set<size_t> again;
            for (CProduction* rule : joined) {
                auto found = waiting.find(rule);
                if (found == waiting.end()) continue;
                for (CProduction* waiter : found->second) {
                    auto at = place.find(waiter);
                    if (at != place.end() && derivable.count(waiter) == 0) again.insert(at->second);
                }
                waiting.erase(found);
            }
            joined.clear();
            for (size_t at : again) check(rules[at]);
        }
        // Only the report counts: a BREAK report of the sweeps alone does not stop.
        const int32_t before = m_pErrorData->GetErrorCount();
        const CFOFillErrors report(m_pErrorData, &derivable);
        for (CProduction_LINK* rule : RegisteredRules()) report(rule);
        return m_pErrorData->GetErrorCount() > before;
    });
}

void CCompSymbolSetsBase::CompAllFollowNodes(bool bAll)
{
    Traced("CCompSymbolSetsBase::CompAllFollowNodes", trace::kMethod, [&] {
        ShowTitle(kTitleFollowNodes);
        CVisitorCompFollowNode follow;
        follow.SetProgress(m_pProgress);
        for (CProduction_LINK* rule : RulesOf(bAll)) follow(rule);
    });
}
