#include "analysis/visitorcheckcyclicla.h"

#include "analysis/analysisnesting.h"
#include "compiler/codata.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "grammar/childchains.h"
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
constexpr int32_t kMsgCircularInTheLookAhead = 103;  // ""%s" is used circulary in the look-ahead"
constexpr int32_t kMsgCircularInALookAhead = 104;    // ""%s" is used circulary in a look-ahead"
}  // namespace

CVisitorCheckCyclicLA::CVisitorCheckCyclicLA(CCoData* store, CMVErrorData* diagnostics,
                                             NameSet* names, VisitedSet* visited,
                                             std::string* circle)
    : m_pCoData(store),
      m_pErrorData(diagnostics),
      m_pNames(names),
      m_pVisited(visited),
      m_pCircle(circle)
{}

CVisitorCheckCyclicLA::~CVisitorCheckCyclicLA() = default;

bool CVisitorCheckCyclicLA::operator()(CProduction* rule)
{
    return Traced("CVisitorCheckCyclicLA::operator()", trace::kMethod, [&] {
        m_pNames->clear();
        return rule->Accept(*this);
    });
}

bool CVisitorCheckCyclicLA::Walk(CProduction* first)
{
    return Traced("CVisitorCheckCyclicLA::Walk", trace::kMethod, [&] {
        return AnalysisWalkLevel([&] {
            for (CProduction* node = first; node != nullptr; node = node->GetNextSibling()) {
                m_bGoOn = false;
                const bool result = node->Accept(*this);
                if (!m_bGoOn) return result;
            }
            return true;
        });
    });
}

bool CVisitorCheckCyclicLA::GoOnWhen(bool passable)
{
    m_bGoOn = passable;
    return passable;
}

void CVisitorCheckCyclicLA::AddCircleError(int32_t messageId, const std::string& name,
                                           CProduction* node)
{
    if (m_pErrorData == nullptr) return;
    const int32_t position = node->GetSourcePosition();
    m_pErrorData->AddError(GetStringWithParams(GetResString<CMverrortexts>(messageId), name),
                           node->GetParentLinkName(), position, position, kDefaultDgnField,
                           kDgnPageGrammar, kDgnLevelError, messageId, EHlpCtxKind::Parse);
}

bool CVisitorCheckCyclicLA::CheckLookAheads(CProduction_IF* node)
{
    for (const std::string& name : node->GetUsedLookAheadStartProds()) {
        if (m_pNames->count(name) != 0) {
            AddCircleError(kMsgCircularInALookAhead, name, node);
            *m_pCircle = name;
            return false;
        }
        // A name without production cannot close a circle; the others are
        // still worth checking.
        CProduction_LINK* production = m_pCoData->FindRepositoryLink(name);
        if (production == nullptr) continue;
        std::string circle;
        CVisitorCheckCyclicLA nested(m_pCoData, m_pErrorData, m_pNames, m_pVisited, &circle);
        AnalysisWalkLevel([&] { production->Accept(nested); });
        if (!circle.empty()) {
            AddCircleError(kMsgCircularInTheLookAhead, circle, node);
            return false;
        }
    }
    return true;
}

bool CVisitorCheckCyclicLA::Visit(CProduction_LINK* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_LINK*", trace::kMethod, [&] {
        if (!m_pVisited->insert(node).second) return true;
        m_pNames->insert(node->GetName());
        if (node->GetFirstChild() == nullptr) throw CWhatErrorInternal("link hat no child");
        return Walk(node->GetFirstChild());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction*", trace::kMethod,
                  [&] { return GoOnWhen(node->IsNullableNode()); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_NT* node)
{
    // The called production is examined when it is walked itself.
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_NT*", trace::kMethod,
                  [&] { return GoOnWhen(node->IsNullableNode()); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_SEM*)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_SEM*", trace::kMethod,
                  [&] { return GoOnWhen(true); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_T*)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_T*", trace::kMethod,
                  [&] { return GoOnWhen(false); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_BR*)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_BR*", trace::kMethod,
                  [&] { return GoOnWhen(false); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_SKIP*)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_SKIP*", trace::kMethod,
                  [&] { return GoOnWhen(false); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_ANY*)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_ANY*", trace::kMethod,
                  [&] { return GoOnWhen(false); });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_INCL* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_INCL*", trace::kMethod, [&] {
        if (node->GetFirstChild() == nullptr) throw CWhatErrorInternal("child is null");
        AnalysisWalkLevel([&] { node->GetFirstChild()->Accept(*this); });
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_ALT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_ALT*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_OPT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_OPT*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(true);
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_OREP* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_OREP*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(true);
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_REP* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_REP*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_COUNT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_COND* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_COND*", trace::kMethod, [&] {
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_IF* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_IF*", trace::kMethod, [&] {
        // After a circle its further names, its branches and the rest of
        // the sequence are not examined.
        if (!CheckLookAheads(node)) return GoOnWhen(false);
        ForEachChildChain(node, [&](CProduction* chain) { Walk(chain); });
        return GoOnWhen(node->IsNullableNode());
    });
}
