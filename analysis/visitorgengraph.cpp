/*
 * Walks a rule's node graph in pre-order and writes into the nodes their parent, their successor
 * flag and, for the kinds that have a counter, a generated name. The call operator resets the
 * counters and starts GenGraph, which keeps a heap stack of chains and calls Accept on one node
 * after another. Before a visit GenGraph loads the parent, actual and previous members from the
 * chain on top, and afterwards saves the last two back. A visit does not walk nested chains
 * itself: it notes them with NoteBranch, and GenGraph turns the notes into chains.
 */
#include "analysis/visitorgengraph.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
        // GenGraph takes the owner of the outer chain from this member, so it must be set before
        // the call. The head is dereferenced next and must not be null.
        m_pParent = head;
        GenGraph(head->GetFirstChild(), head);
        return true;
    });
}

// For a ( b | c ) d the visits run a, the alternative node, b, c, d. The successor flag is false
// for a, b and c, which start their chains, and true for the alternative node and d. An empty
// chain answers null.
CProduction* CVisitorGenGraph::GenGraph(CProduction* first, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::GenGraph", trace::kMethod, [&] {
        // The chains under way, innermost last. A structure's visit notes its
        // nested chains; each is walked to its end before the next one and
        // before the chain around them goes on, the order a walk into each
        // would take, so a rule's nesting costs heap, not C++ stack.
        std::vector<SChain>& chains = m_chains;  // kept from rule to rule
        // Both lists are empty after a normal walk; clearing them here drops what a walk ended by
        // an exception left behind.
        chains.clear();
        SChain outer;
        outer.owner = m_pParent;
        outer.next = first;
        outer.actual = m_pActual;
        chains.push_back(outer);
        m_branches.clear();
        for (;;) {
            SChain& chain = chains.back();
            if (chain.next == nullptr) {
                // Copied because the pop destroys the entry. A finished nested chain hands nothing
                // to the chain around it, which resumes with its own saved state; only the
                // outermost chain writes its state back to the members.
                const SChain done = chain;
                chains.pop_back();
                if (chains.empty()) {
                    m_pParent = done.owner;
                    m_pActual = done.actual;
                    m_pPrevious = done.previous;
                    m_pFirst = done.first;
                    return done.first;
                }
                continue;
            }
            CProduction* node = chain.next;
            if (chain.linkFirst) {
                node->SetParent(chain.owner);
                chain.linkFirst = false;
            }
            // Moved on before the visit, so that the chain resumes at the right node once the
            // chains nested in this one are done.
            chain.next = node->GetNextSibling();
            m_pParent = chain.owner;
            m_pActual = chain.actual;
            m_pPrevious = chain.previous;
            node->Accept(*this, head);
            // Must be saved before branches are pushed: the push may move the vector's storage and
            // leave this reference dangling.
            chain.actual = m_pActual;
            chain.previous = m_pPrevious;
            if (chain.first == nullptr) chain.first = m_pActual;
            if (m_branches.empty()) continue;
            // A nested chain is one level of the graph's nesting, bounded as
            // a walk into it would be.
            EnterNestedChain(chains.size() - 1);
            // The branches go on the stack last first, so the first is walked first.
            for (auto it = m_branches.rbegin(); it != m_branches.rend(); ++it) {
                // A new chain has no previous node, so the first node of a branch is not marked as
                // a successor, whatever stands before the structure. A branch whose first node is
                // null is popped on the next turn.
                SChain branch;
                branch.owner = it->owner;
                branch.next = it->first;
                branch.linkFirst = it->linkFirst;
                chains.push_back(branch);
            }
            m_branches.clear();
        }
    });
}

void CVisitorGenGraph::NoteBranch(CProduction* owner, CProduction* first, bool linkFirst)
{
    m_branches.push_back(SBranch{owner, first, linkFirst});
}

void CVisitorGenGraph::NTInit()
{
    // Numbering starts at 0, so the first terminal of a rule carries T0 whatever earlier rules
    // used.
    m_nT = m_nNT = m_nAlt = m_nRep = m_nOptRep = m_nOpt = m_nCount = m_nCond = m_nIf = m_nSem = 0;
}

std::string CVisitorGenGraph::NextSubNodeName(const std::string& symbol, ENodeKind kind,
                                              const std::string& owner)
{
    return Traced("CVisitorGenGraph::NextSubNodeName", trace::kStep, [&] {
        // Selecting the counter first means that a refused kind throws before anything is counted.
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
        // The sum covers exactly the parts appended below; a part added to the name belongs in it
        // too, or the text may have to be allocated again.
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

// Serves nodes that get no generated name, such as skip and any-token nodes, for which
// NextSubNodeName has no counter.
void CVisitorGenGraph::Place(CProduction* node)
{
    node->SetParent(m_pParent);
    m_pActual = node;
    // Read before the next line overwrites it; swapped, the first node of a chain would count as a
    // successor too.
    node->SetIsSuccessor(m_pPrevious != nullptr);
    m_pPrevious = m_pActual;
}

void CVisitorGenGraph::NameStructure(CProduction* node, ENodeKind kind)
{
    // Uses the parent's name, which must therefore be final already. Pre-order ensures this: an
    // enclosing structure is visited, and so named, before its chains are walked, giving names
    // such as Alt0_of_OptRep0_of_expr.
    node->SetName(NextSubNodeName("", kind, m_pParent->GetName()));
}

bool CVisitorGenGraph::VisitBody(CProduction* node, ENodeKind kind)
{
    node->SetParent(m_pParent);
    NameStructure(node, kind);
    m_pActual = node;
    node->SetIsSuccessor(m_pPrevious != nullptr);
    // The structure becomes the owner of its body. A null first child is allowed and gives a chain
    // that ends at once.
    NoteBranch(node, node->GetFirstChild(), false);
    // The next sibling follows the structure, not the last node of its body.
    m_pPrevious = m_pActual;
    return true;
}

bool CVisitorGenGraph::Visit(CProduction* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction*", trace::kStep, [&] {
        // A node that reaches this fallback gets a parent, but no name and no successor flag.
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
        // Named after the rule head and not the enclosing structure, so a terminal inside an
        // option still ends in the rule's name. Its present generated name supplies the symbol
        // part.
        node->SetGenName(NextSubNodeName(node->GetGenName(), ENodeKind::T, head->GetName()));
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_NT* node, CProduction_LINK* head)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_NT*", trace::kStep, [&] {
        // The first child is the called rule, not a nested chain, so no branch is noted. Walking
        // it here would number its nodes with this rule's counters, and a recursive rule would not
        // come to an end.
        CProduction* called = node->GetFirstChild();
        m_pActual = node;
        node->SetGenName(NextSubNodeName(node->GetName(), ENodeKind::NT, head->GetName()));
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        // A call without a linked rule, or to a rule without parameters, keeps the parameters it
        // has.
        if (called != nullptr && called->HasParams()) node->SetParams(called->GetParams());
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_INCL* node, CProduction_LINK* head)
{
    // The cast selects the call overload; without it this method would call itself. Inclusions
    // therefore share the call counter and number in one series with calls.
    return Visit(static_cast<CProduction_NT*>(node), head);
}

bool CVisitorGenGraph::Visit(CProduction_ALT* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_ALT*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pActual = node;
        NameStructure(node, ENodeKind::ALT);
        // The alternatives are separate chains with the same owner, so their structures are named
        // after this node while the counters run on from one alternative to the next.
        for (const auto& alternative : *node) NoteBranch(node, alternative.second, true);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_IF* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_IF*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        node->SetIsSuccessor(m_pPrevious != nullptr);
        m_pActual = node;
        NameStructure(node, ENodeKind::IF);
        // The order of this list fixes the numbering: nodes of the IF branch are counted before
        // those of the ELSE branch. A missing branch is not noted, so it gives no chain.
        for (CProduction* branch : {node->GetIfBranch(), node->GetElseBranch()})
            if (branch != nullptr) NoteBranch(node, branch, true);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_OPT* node, CProduction_LINK*)
{
    // The kind passed on picks both the counter and the word in the name, so it has to match the
    // node's class here and in the loop visits below.
    return VisitBody(node, ENodeKind::OPT);
}

bool CVisitorGenGraph::Visit(CProduction_OREP* node, CProduction_LINK*)
{
    return VisitBody(node, ENodeKind::OREP);
}

bool CVisitorGenGraph::Visit(CProduction_REP* node, CProduction_LINK*)
{
    return VisitBody(node, ENodeKind::REP);
}

bool CVisitorGenGraph::Visit(CProduction_COUNT* node, CProduction_LINK*)
{
    return VisitBody(node, ENodeKind::COUNT);
}

bool CVisitorGenGraph::Visit(CProduction_COND* node, CProduction_LINK*)
{
    return VisitBody(node, ENodeKind::COND);
}

bool CVisitorGenGraph::Visit(CProduction_SEM* node, CProduction_LINK*)
{
    return Traced("CVisitorGenGraph::Visit(CProduction_SEM*", trace::kStep, [&] {
        node->SetParent(m_pParent);
        m_pActual = node;
        node->SetIsSuccessor(m_pPrevious != nullptr);
        // A semantic action has no chain of its own but is named like a structure, after its
        // direct owner rather than the rule head.
        NameStructure(node, ENodeKind::SEM);
        m_pPrevious = m_pActual;
        return true;
    });
}

bool CVisitorGenGraph::Visit(CProduction_BR* node, CProduction_LINK*)
{
    // No branch is noted, so the chain simply goes on with the next sibling, which counts this
    // node as its predecessor.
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
