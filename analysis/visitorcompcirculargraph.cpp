/*
 * Finds the rules that can reach themselves again through calls at leading positions, and adds one
 * error per circular rule asked about. The call operator groups the rules reachable from the asked
 * rule into strongly connected components, which needs each rule's leading calls; those come from
 * one walk over its body, cached per rule. During that walk a visit answers only whether the chain
 * goes on after its node, and a call node also appends its rule to the list being filled, while
 * the loop in `WalkBody` does all descending into nested chains. Calls and components are kept
 * between checks, so a later rule reuses what an earlier one settled.
 */
#include "analysis/visitorcompcirculargraph.h"

#include <algorithm>
#include <cstddef>

#include "analysis/analysisnesting.h"
#include "foundation/mverror.h"
#include "foundation/mverrordata.h"
#include "foundation/mverrortexts.h"
#include "foundation/resstringfactory.h"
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
constexpr int kMsgCircular = 32;  // "Circular derivation: %s . %s"

// Callers hold rules as plain nodes, so the kind is tested before the downcast; a node that is not
// a rule head throws instead of being read as one.
CProduction_LINK* AsHead(CProduction* rule)
{
    if (rule == nullptr) throw CWhatErrorInternal("child is null");
    if (rule->GetType() != ENodeKind::Link) throw CWhatErrorInternal("must not be called");
    return static_cast<CProduction_LINK*>(rule);
}
}  // namespace

CVisitorCompCircularGraph::CVisitorCompCircularGraph(CMVErrorData* errors) : m_pErrorData(errors) {}

CVisitorCompCircularGraph::~CVisitorCompCircularGraph() = default;

void CVisitorCompCircularGraph::operator()(CProduction* rule)
{
    Traced("CVisitorCompCircularGraph::operator()", trace::kMethod, [&] {
        // Cleared first, so that every early return leaves `GetPartner` answering null for a rule
        // that is not circular.
        m_pPartner = nullptr;
        if (m_mComponent.count(rule) == 0) FindComponents(rule);
        const int component = m_mComponent.at(rule);
        if (m_setCyclic.count(component) == 0) return;
        // The first match in walk order wins. Every rule called here was reachable from `rule`
        // when the components were built, so `at` finds its entry.
        for (CProduction* called : LeadingCalls(rule)) {
            if (called == rule || m_mComponent.at(called) == component) {
                m_pPartner = called;
                break;
            }
        }
        // The partner is set even without an error list; only the diagnostic is skipped.
        if (m_pPartner == nullptr || m_pErrorData == nullptr) return;
        const std::string partner = m_pPartner->GetName();
        m_pErrorData->AddError(
            GetStringWithParams(GetResString<CMverrortexts>(kMsgCircular), partner, partner),
            rule->GetName(), rule->GetSourcePosition(), 0, kDefaultDgnField, kDgnPageGrammar,
            kDgnLevelError, kMsgCircular, EHlpCtxKind::Parse);
    });
}

const std::vector<CProduction*>& CVisitorCompCircularGraph::LeadingCalls(CProduction* rule)
{
    auto found = m_mCalls.find(rule);
    if (found != m_mCalls.end()) return found->second;
    CProduction_LINK* head = AsHead(rule);
    if (head->GetFirstChild() == nullptr) throw CWhatErrorInternal("child is null");
    // The entry is created before the walk so that the visits can append to it. References into a
    // `std::map` survive later insertions, so callers may hold the result while other rules are
    // added. A rule called twice is listed twice.
    std::vector<CProduction*>& calls = m_mCalls[rule];
    m_pCollect = &calls;
    WalkBody(head);
    m_pCollect = nullptr;
    m_setVisited.insert(rule);
    return calls;
}

namespace {
// One chain of a rule's walk: the node visited now, where the chains nested
// in it lie in the list of chains, the loop raised while the chain is walked
// (null: none) and the chain's nesting level.
struct SCircularFrame {
    CProduction* node;
    CProduction* raised;
    std::size_t level;
    // Each frame owns the part of the shared `chains` list from here up to where the next inner
    // frame begins.
    std::size_t innerBegin;
    std::size_t nextInner;
    bool goesOn;   // the walk goes on after the node
    bool entered;  // the node has been visited
};

// The loop a nested chain of `node` is walked inside of: a repetition
// counts as entered from inside its body, a counted loop only from a least
// count of one.
CProduction* LoopAround(CProduction* node)
{
    switch (node->GetType()) {
    case ENodeKind::REP:
        return node;
    case ENodeKind::COUNT:
        return static_cast<CProduction_COUNT*>(node)->GetMinLoopCount() != 0 ? node : nullptr;
    default:
        return nullptr;
    }
}

// Lowers the loops the frames still hold raised, the innermost first, when
// the walk ends, also when an exception passes.
struct SRaisedLoopsLeft {
    std::vector<SCircularFrame>& frames;
    ~SRaisedLoopsLeft()
    {
        for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
            if (frame->raised != nullptr) frame->raised->DecrLoopCount();
    }
};
}  // namespace

void CVisitorCompCircularGraph::WalkBody(CProduction_LINK* head)
{
    // The visits answer for their node only; the chains nested in a node are
    // walked here, from a list, before the walk goes on after the node, so
    // the calls come in the order of a walk into each chain in turn, and a
    // rule's nesting costs heap, not stack.
    std::vector<SCircularFrame> frames;
    std::vector<CProduction*> chains;
    // Declared after `frames`, hence destroyed before it, so the frames still exist when the guard
    // lowers their loops.
    const SRaisedLoopsLeft left{frames};
    frames.push_back(SCircularFrame{head->GetFirstChild(), nullptr, 0, 0, 0, false, false});
    while (!frames.empty()) {
        SCircularFrame& top = frames.back();
        CProduction* node = top.node;
        if (!top.entered) {
            top.entered = true;
            top.goesOn = node->Accept(*this, head);
            // Drops the chains of the previous node in this chain. Example: an outer node with
            // three chains fills 0 to 2, a frame nested in it begins at 3 and cuts back to 3 when
            // it ends, so the outer frame sees its own three again.
            chains.resize(top.innerBegin);
            ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
            top.nextInner = top.innerBegin;
        }
        // Nested chains are walked even when `goesOn` is false: each begins at the node's own
        // leading position, whether or not the node can be empty.
        if (top.nextInner < chains.size()) {
            CProduction* chain = chains[top.nextInner++];
            // Read before the push below, which may move the frames and leave `top` dangling.
            const std::size_t level = top.level + 1;
            EnterNestedChain(level - 1);
            CProduction* loop = LoopAround(node);
            const std::size_t inner = chains.size();
            frames.push_back(SCircularFrame{chain, nullptr, level, inner, inner, false, false});
            if (loop != nullptr) {
                loop->IncrLoopCount();
                // Noted only once the count is raised, so the guard never lowers a loop that was
                // not raised.
                frames.back().raised = loop;
            }
            continue;
        }
        if (top.goesOn && node->GetNextSibling() != nullptr) {
            top.node = node->GetNextSibling();
            top.entered = false;
            continue;
        }
        chains.resize(top.innerBegin);
        // Copied out because `top` ends with the pop. Popping before lowering also keeps the guard
        // from lowering the same loop again.
        CProduction* raised = top.raised;
        frames.pop_back();
        if (raised != nullptr) raised->DecrLoopCount();
    }
}

void CVisitorCompCircularGraph::FindComponents(CProduction* start)
{
    // Tarjan's algorithm with an explicit stack of frames (rule, next call).
    struct SFrame {
        CProduction* rule;
        size_t next;
    };
    std::map<CProduction*, int> index;
    // Lowest index known to be reachable among open rules. Example: A calls B and B calls A; A
    // gets index 0 and B 1, the call back sets B's low to 0, so B closes nothing and A closes both
    // as one cyclic component.
    std::map<CProduction*, int> low;
    std::vector<CProduction*> open;  // rules of components not yet closed
    std::set<CProduction*> isOpen;
    std::vector<SFrame> frames;
    int counter = 0;
    auto enter = [&](CProduction* rule) {
        index[rule] = low[rule] = counter++;
        open.push_back(rule);
        isOpen.insert(rule);
        frames.push_back({rule, 0});
    };
    enter(start);
    while (!frames.empty()) {
        CProduction* rule = frames.back().rule;
        const std::vector<CProduction*>& calls = LeadingCalls(rule);
        if (frames.back().next < calls.size()) {
            // `next` is advanced before `enter`, whose push may move the frames.
            CProduction* called = calls[frames.back().next++];
            if (m_mComponent.count(called) != 0) continue;  // closed earlier
            if (index.count(called) == 0) {
                enter(called);
            } else if (isOpen.count(called) != 0) {
                low[rule] = std::min(low[rule], index[called]);
            }
            continue;
        }
        frames.pop_back();
        if (!frames.empty()) {
            CProduction* caller = frames.back().rule;
            low[caller] = std::min(low[caller], low[rule]);
        }
        if (low[rule] != index[rule]) continue;
        // The count of rules already placed serves as a unique number, not a consecutive one:
        // after a first component of three rules, numbered 0, the next is 3.
        const int component = static_cast<int>(m_mComponent.size());
        size_t members = 0;
        CProduction* member = nullptr;
        do {
            member = open.back();
            open.pop_back();
            isOpen.erase(member);
            m_mComponent[member] = component;
            ++members;
        } while (member != rule);
        const std::vector<CProduction*>& own = LeadingCalls(rule);
        // A component of one rule holds a cycle only if that rule calls itself directly.
        if (members > 1 || std::find(own.begin(), own.end(), rule) != own.end())
            m_setCyclic.insert(component);
    }
}

bool CVisitorCompCircularGraph::Visit(CProduction*, CProduction_LINK*)
{
    throw CWhatErrorInternal("must not be called");
}

bool CVisitorCompCircularGraph::Visit(CProduction_LINK* node, CProduction_LINK*)
{
    return Traced("CVisitorCompCircularGraph::Visit(CProduction_LINK*", trace::kStep, [&] {
        if (node->GetFirstChild() == nullptr) throw CWhatErrorInternal("child is null");
        return node->IsNullableNode();
    });
}

bool CVisitorCompCircularGraph::Visit(CProduction_NT* node, CProduction_LINK*)
{
    return Traced("CVisitorCompCircularGraph::Visit(CProduction_NT*", trace::kStep, [&] {
        CProduction* called = node->GetFirstChild();
        if (called == nullptr) throw CWhatErrorInternal("child is null");
        // Recorded before the answer, so a call that cannot be empty still counts. The called
        // rule's body is not entered here; `FindComponents` follows it.
        m_pCollect->push_back(called);
        return node->IsNullableNode();
    });
}

bool CVisitorCompCircularGraph::Visit(CProduction_INCL* node, CProduction_LINK* head)
{
    return Visit(static_cast<CProduction_NT*>(node), head);
}

bool CVisitorCompCircularGraph::Visit(CProduction_ALT* node, CProduction_LINK*)
{
    return Traced("CVisitorCompCircularGraph::Visit(CProduction_ALT*", trace::kStep,
                  [&] { return node->IsNullableNode(); });
}

bool CVisitorCompCircularGraph::Visit(CProduction_IF* node, CProduction_LINK*)
{
    return Traced("CVisitorCompCircularGraph::Visit(CProduction_IF*", trace::kStep,
                  [&] { return node->IsNullableNode(); });
}

bool CVisitorCompCircularGraph::Visit(CProduction_OPT* node, CProduction_LINK*)
{
    return node->IsNullableNode();
}

bool CVisitorCompCircularGraph::Visit(CProduction_OREP* node, CProduction_LINK*)
{
    return node->IsNullableNode();
}

bool CVisitorCompCircularGraph::Visit(CProduction_COND* node, CProduction_LINK*)
{
    return node->IsNullableNode();
}

bool CVisitorCompCircularGraph::Visit(CProduction_REP* node, CProduction_LINK*)
{
    return node->IsNullableNode();
}

bool CVisitorCompCircularGraph::Visit(CProduction_COUNT* node, CProduction_LINK*)
{
    return node->IsNullableNode();
}

// A SEM node lets the walk go on, so calls behind it are still leading.
bool CVisitorCompCircularGraph::Visit(CProduction_SEM*, CProduction_LINK*) { return true; }

// A BREAK or EXIT ends its chain: nothing after it is reached.
bool CVisitorCompCircularGraph::Visit(CProduction_BR*, CProduction_LINK*) { return false; }

// These three kinds end the leading part of their chain, so calls after them are not collected.
bool CVisitorCompCircularGraph::Visit(CProduction_T*, CProduction_LINK*) { return false; }
bool CVisitorCompCircularGraph::Visit(CProduction_SKIP*, CProduction_LINK*) { return false; }
bool CVisitorCompCircularGraph::Visit(CProduction_ANY*, CProduction_LINK*) { return false; }
