#include "analysis/visitorcheckderiveterminals.h"

#include "analysis/analysisnesting.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/production_alt.h"
#include "grammar/production_any.h"
#include "grammar/production_br.h"
#include "grammar/production_cond.h"
#include "grammar/production_count.h"
#include "grammar/production_if.h"
#include "grammar/production_incl.h"
#include "grammar/production_link.h"
#include "grammar/production_nt.h"
#include "grammar/production_opt.h"
#include "grammar/production_orep.h"
#include "grammar/production_rep.h"
#include "grammar/production_sem.h"
#include "grammar/production_skip.h"
#include "grammar/production_t.h"

namespace {
constexpr int kMsgBreakFollowed = 29;  // "BREAK or EXIT may not be followed by another node"
}  // namespace

CVisitorCheckDeriveTerminals::CVisitorCheckDeriveTerminals(RuleSet* derivable, CMVErrorData* errors,
                                                           bool* changed)
    : m_pChanged(changed), m_pDerivable(derivable), m_pErrorData(errors)
{}

CVisitorCheckDeriveTerminals::~CVisitorCheckDeriveTerminals() = default;

void CVisitorCheckDeriveTerminals::Track(Waiting* waiting, std::vector<CProduction*>* joined)
{
    m_pWaiting = waiting;
    m_pJoined = joined;
}

void CVisitorCheckDeriveTerminals::Insert(CProduction* rule)
{
    if (!m_pDerivable->insert(rule).second) return;
    *m_pChanged = true;
    if (m_pJoined != nullptr) m_pJoined->push_back(rule);
}

void CVisitorCheckDeriveTerminals::operator()(CProduction* rule)
{
    Traced("CVisitorCheckDeriveTerminals::operator()", trace::kMethod, [&] {
        if (m_pDerivable->count(rule) != 0) return;
        m_pRule = rule;
        // A rule whose FOLLOW closure is done was analysed before: it derives.
        if (rule->GetIsReady(ready::kNextSet)) Insert(rule);
        // Its body is still looked at once, for the BREAK report.
        CProduction* body = rule->GetFirstChild();
        if (body != nullptr && DerivesChain(body)) Insert(rule);
    });
}

bool CVisitorCheckDeriveTerminals::DerivesChain(CProduction* first)
{
    for (CProduction* node = first; node != nullptr; node = node->GetNextSibling()) {
        if (!node->Accept(*this)) return false;
        if (node->GetType() == ENodeKind::BR) return true;
    }
    return true;
}

bool CVisitorCheckDeriveTerminals::BodyDerives(CProduction* node)
{
    CProduction* body = node->GetFirstChild();
    if (body == nullptr) return true;
    CAnalysisNestingGuard nesting;
    return DerivesChain(body);
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_T*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_SEM*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_SKIP*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_ANY*) { return true; }
// The body of an option or optional repetition may be passed over.
bool CVisitorCheckDeriveTerminals::Visit(CProduction_OPT*) { return true; }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_OREP*) { return true; }

bool CVisitorCheckDeriveTerminals::Visit(CProduction_LINK* node)
{
    const bool derives = m_pDerivable->count(node) != 0;
    if (!derives && m_pWaiting != nullptr && m_pRule != nullptr)
        (*m_pWaiting)[node].push_back(m_pRule);
    return derives;
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_NT* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_NT*", trace::kStep, [&] {
        CProduction* called = node->GetFirstChild();
        if (called == nullptr) throw CWhatErrorInternal("child is null");
        return called->Accept(*this);
    });
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_INCL* node)
{
    return Visit(static_cast<CProduction_NT*>(node));
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_ALT* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_ALT*", trace::kStep, [&] {
        CAnalysisNestingGuard nesting;
        for (const auto& alternative : *node) {
            if (DerivesChain(alternative.second)) return true;
        }
        return false;
    });
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_REP* node) { return BodyDerives(node); }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_COUNT* node) { return BodyDerives(node); }
bool CVisitorCheckDeriveTerminals::Visit(CProduction_COND* node) { return BodyDerives(node); }

bool CVisitorCheckDeriveTerminals::Visit(CProduction_IF* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_IF*", trace::kStep, [&] {
        CAnalysisNestingGuard nesting;
        // Both branches are walked, for the BREAK report in either.
        const bool ifDerives = node->GetIfBranch() != nullptr && DerivesChain(node->GetIfBranch());
        if (node->GetElseBranch() == nullptr) return true;
        const bool elseDerives = DerivesChain(node->GetElseBranch());
        return ifDerives || elseDerives;
    });
}

bool CVisitorCheckDeriveTerminals::Visit(CProduction_BR* node)
{
    return Traced("CVisitorCheckDeriveTerminals::Visit(CProduction_BR*", trace::kStep, [&] {
        if (node->GetNextSibling() != nullptr && m_pErrorData != nullptr) {
            m_pErrorData->AddError(CMVError(GetParseErrorString(kMsgBreakFollowed, "", ""), "", 0,
                                            0, kDefaultDgnField, kDgnPageGrammar, kDgnLevelError,
                                            0));
        }
        return true;
    });
}
