#include "analysis/visitorgengraph.h"

#include <string>
#include <string_view>

#include "analysis/analysisnesting.h"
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

CVisitorGenGraph::~CVisitorGenGraph() = default;

bool CVisitorGenGraph::operator()(CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::operator()", trace::kMethod, [&] {
        NTInit();
        m_pParent = head;
        GenGraph(head->GetFirstChild(), head);
        return true;
    });
}

CProduction* CVisitorGenGraph::GenGraph(CProduction* first, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::GenGraph", trace::kMethod, [&] {
        m_pFirst = nullptr;
        m_pPrevious = nullptr;
        for (CProduction* node = first; node != nullptr; node = node->GetNextSibling()) {
            node->Accept(*this, head);
            if (m_pFirst == nullptr) m_pFirst = m_pActual;
        }
        return m_pFirst;
    });
}

CProduction* CVisitorGenGraph::GenGraphBranch(CProduction* owner, CProduction* first,
                                              CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::GenGraphBranch", trace::kMethod, [&] {
        CAnalysisNestingGuard nesting;
        CVisitorGenGraph branch;
        branch.CopyCounters(*this);
        branch.m_pParent = owner;
        CProduction* result = branch.GenGraph(first, head);
        CopyCounters(branch);
        return result;
    });
}

void CVisitorGenGraph::NTInit()
{
    m_nT = m_nNT = m_nAlt = m_nRep = m_nOptRep = m_nOpt = m_nCount = m_nCond = m_nIf = m_nSem = 0;
}

void CVisitorGenGraph::CopyCounters(const CVisitorGenGraph& from)
{
    m_nT = from.m_nT;
    m_nNT = from.m_nNT;
    m_nAlt = from.m_nAlt;
    m_nRep = from.m_nRep;
    m_nOptRep = from.m_nOptRep;
    m_nOpt = from.m_nOpt;
    m_nCount = from.m_nCount;
    m_nCond = from.m_nCond;
    m_nIf = from.m_nIf;
    m_nSem = from.m_nSem;
}

std::string CVisitorGenGraph::NextSubNodeName(const std::string& symbol, ENodeKind kind,
                                              const std::string& owner)
{
    return Traced("CVisitorGenGraph::NextSubNodeName", trace::kStep, [&] {
        int32_t* counter = nullptr;
        switch (kind) {
        case ENodeKind::T:
            counter = &m_nT;
            break;
        case ENodeKind::NT:
            counter = &m_nNT;
            break;
        case ENodeKind::ALT:
            counter = &m_nAlt;
            break;
        case ENodeKind::OPT:
            counter = &m_nOpt;
            break;
        case ENodeKind::OREP:
            counter = &m_nOptRep;
            break;
        case ENodeKind::REP:
            counter = &m_nRep;
            break;
        case ENodeKind::COUNT:
            counter = &m_nCount;
            break;
        case ENodeKind::COND:
            counter = &m_nCond;
            break;
        case ENodeKind::IF:
            counter = &m_nIf;
            break;
        case ENodeKind::SEM:
            counter = &m_nSem;
            break;
        default:
            throw CWhatError("inpropriate type for subnode");
        }
        const char* const word = NodeKindNames(kind).subNode;
        const bool withSymbol = kind == ENodeKind::T || kind == ENodeKind::NT;
        // Every node of the graph is named: one text made in place, not a
        // temporary per part.
        const std::string number = std::to_string((*counter)++);
        const std::string_view of = "_of_";
        const std::string_view kindWord = word;
        std::string name;
        name.reserve((withSymbol ? symbol.size() : 0) + kindWord.size() + number.size() +
                     of.size() + owner.size());
        if (withSymbol) name += symbol;
        name += kindWord;
        name += number;
        name += of;
        name += owner;
        return name;
    });
}

void CVisitorGenGraph::Place(CProduction* node)
{
    node->SetParent(m_pParent);
    m_pActual = node;
    node->SetIsSuccessor(m_pPrevious != nullptr);
    m_pPrevious = m_pActual;
}

void CVisitorGenGraph::NameStructure(CProduction* node, ENodeKind kind)
{
    node->SetName(NextSubNodeName("", kind, m_pParent->GetName()));
}

bool CVisitorGenGraph::VisitBody(CProduction* node, ENodeKind kind, CProduction_LINK* head)
{
    node->SetParent(m_pParent);
    NameStructure(node, kind);
    m_pActual = node;
    node->SetIsSuccessor(m_pPrevious != nullptr);
    GenGraphBranch(node, node->GetFirstChild(), head);
    m_pPrevious = m_pActual;
    return true;
}

bool CVisitorGenGraph::Visit(CProduction* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_LINK* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_LINK*", trace::kStep, [&] {
        // A rule head never stands inside a chain: refused as a null parent.
        node->SetParent(nullptr);
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_T* node, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_T*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        m_pActual = node;
        node->SetGenName(NextSubNodeName(node->GetGenName(), ENodeKind::T, head->GetName()));
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_NT* node, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_NT*", trace::kStep, [&] {
        CProduction* called = node->GetFirstChild();
        m_pActual = node;
        node->SetGenName(NextSubNodeName(node->GetName(), ENodeKind::NT, head->GetName()));
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        if (called != nullptr && called->HasParams()) node->SetParams(called->GetParams());
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_INCL* node, CProduction_LINK* head)
{
    return Visit(static_cast<CProduction_NT*>(node), head);
}

bool CVisitorGenGraph::Visit(CProduction_ALT* node, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_ALT*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pActual = node;
        NameStructure(node, ENodeKind::ALT);
        for (const auto& alternative : *node) {
            alternative.second->SetParent(node);
            GenGraphBranch(node, alternative.second, head);
        }
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_IF* node, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_IF*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pActual = node;
        NameStructure(node, ENodeKind::IF);
        for (CProduction* branch : {node->GetIfBranch(), node->GetElseBranch()}) {
            if (branch == nullptr) continue;
            branch->SetParent(node);
            GenGraphBranch(node, branch, head);
        }
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_OPT* node, CProduction_LINK* head)
{
    return VisitBody(node, ENodeKind::OPT, head);
}

bool CVisitorGenGraph::Visit(CProduction_OREP* node, CProduction_LINK* head)
{
    return VisitBody(node, ENodeKind::OREP, head);
}

bool CVisitorGenGraph::Visit(CProduction_REP* node, CProduction_LINK* head)
{
    return VisitBody(node, ENodeKind::REP, head);
}

bool CVisitorGenGraph::Visit(CProduction_COUNT* node, CProduction_LINK* head)
{
    return VisitBody(node, ENodeKind::COUNT, head);
}

bool CVisitorGenGraph::Visit(CProduction_COND* node, CProduction_LINK* head)
{
    return VisitBody(node, ENodeKind::COND, head);
}

bool CVisitorGenGraph::Visit(CProduction_SEM* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_SEM*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        m_pActual = node;
        node->SetIsSuccessor(m_pPrevious != nullptr);
        NameStructure(node, ENodeKind::SEM);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_BR* node, CProduction_LINK*)
{
    Place(node);
    return true;
}

bool CVisitorGenGraph::Visit(CProduction_SKIP* node, CProduction_LINK*)
{
    Place(node);
    return true;
}

bool CVisitorGenGraph::Visit(CProduction_ANY* node, CProduction_LINK*)
{
    Place(node);
    return true;
}
