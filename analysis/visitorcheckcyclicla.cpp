/*
 * Walks grammar productions to find look-aheads that lead back into themselves, and reports each
 * circle at the IF nodes involved. The call operator runs a loop over an explicit stack of steps;
 * visits only push further steps and say, through a shared flag, whether the current sequence may
 * continue. An IF node pushes a look-ahead step, which enters the named productions one after
 * another and walks the IF's branches once no circle was found. Each step carries the text into
 * which a circle on its level is written, so an inner level can inform the one outside it. The
 * visited set outlives a single walk, while the name set is cleared at the start of each.
 */
#include "analysis/visitorcheckcyclicla.h"

#include <vector>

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

// Only stores the pointers. The store and the three pointers after the diagnostics are used
// without a null check; the diagnostics alone may be null.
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
        // The visited set is deliberately not cleared here: it spans the whole check, so a
        // production entered from an earlier rule is not walked again.
        m_pNames->clear();
        m_steps.clear();
        // The member is redirected to the text of each step during the walk and may end up
        // pointing into a step already removed, so the caller's pointer is kept and put back at
        // the end.
        std::string* const own = m_pCircle;
        m_bStopped = false;
        const bool entered = rule->Accept(*this);
        // The walk keeps the steps it has still to take in a list, the next
        // last: a visit puts the walks of a structure's branches, of an
        // included production or of a look-ahead production on top of the
        // rest of its sequence, so neither nesting nor look-ahead
        // productions deepen the stack.
        while (!m_steps.empty()) {
            // The steps live in a deque because pushing and popping at its end leaves references
            // to the other elements valid; both this reference and the pointers to nested texts
            // rely on that.
            SStep& step = m_steps.back();
            if (step.kind == EStep::kLookAheads) {
                NextLookAhead();
                continue;
            }
            // Null means that the sequence ran out of siblings or was ended by EndSequence; both
            // are cleaned up here.
            if (step.node == nullptr) {
                m_steps.pop_back();
                continue;
            }
            CProduction* node = step.node;
            const std::size_t at = m_steps.size() - 1;
            // Advanced before the visit, so that when the pushed steps are done the sequence
            // resumes behind this node.
            step.node = node->GetNextSibling();
            m_pCircle = step.circle;
            m_nSequence = at;
            // Stopping is the default: a visit that does not call GoOnWhen, such as that of a rule
            // head, ends the sequence.
            m_bGoOn = false;
            node->Accept(*this);
            // The index still fits although the visit may have pushed steps, because visits add on
            // top and remove nothing.
            if (!m_bGoOn) EndSequence(at);
        }
        m_pCircle = own;
        // For a rule head, step 0 is its own sequence, so the flag tells whether that was cut
        // short. For another node, step 0 would be one of its branches, so the answer of its visit
        // counts instead. A head already visited pushes nothing and yields true.
        return rule->GetType() == ENodeKind::Link ? entered && !m_bStopped : entered;
    });
}

void CVisitorCheckCyclicLA::PushSequence(CProduction* first)
{
    if (first != nullptr) m_steps.push_back({EStep::kSequence, first, m_pCircle, 0, 0, {}});
}

// Pushed in reverse because the last step is taken first: chains a, b go in as b, a, and a is
// walked before b.
void CVisitorCheckCyclicLA::PushChildChains(CProduction* node)
{
    std::vector<CProduction*> chains;
    ForEachChildChain(node, [&](CProduction* chain) { chains.push_back(chain); });
    for (auto it = chains.rbegin(); it != chains.rend(); ++it) PushSequence(*it);
}

// The step is only marked, not removed, since other steps may still lie above it; the loop drops
// it when it comes to the top.
void CVisitorCheckCyclicLA::EndSequence(std::size_t at)
{
    m_steps[at].node = nullptr;
    if (at == 0) m_bStopped = true;
}

// Expects a look-ahead step on top. It runs once per name, and again after each production it
// entered has been walked completely. Example: X starts with an IF that looks ahead to A, and A
// starts with an IF that looks ahead to A. The inner IF finds A in the name set, reports 104 and
// writes "A" into the outer step's text; the outer IF then reports 103 with "A", and X's sequence
// ends.
void CVisitorCheckCyclicLA::NextLookAhead()
{
    SStep& step = m_steps.back();
    // The cast holds because look-ahead steps are pushed only by the visit of an IF node.
    auto* node = static_cast<CProduction_IF*>(step.node);
    // The look-ahead production walked last led into a circle.
    if (!step.nested.empty()) {
        // The name is not copied into this step's own circle text, so a circle is reported one
        // level out and no further.
        AddCircleError(kMsgCircularInTheLookAhead, step.nested, node);
        EndSequence(step.sequence);
        m_steps.pop_back();
        return;
    }
    const std::vector<std::string>& names = node->GetUsedLookAheadStartProds();
    while (step.next < names.size()) {
        // The index moves on before the production is entered, so the step continues with the
        // following name when it is on top again.
        const std::string& name = names[step.next++];
        if (m_pNames->count(name) != 0) {
            AddCircleError(kMsgCircularInALookAhead, name, node);
            *step.circle = name;
            EndSequence(step.sequence);
            m_steps.pop_back();
            return;
        }
        // A name without production cannot close a circle; the others are
        // still worth checking.
        CProduction_LINK* production = m_pCoData->FindRepositoryLink(name);
        if (production == nullptr) continue;
        // Walked as a level of its own: a circle it closes is written into
        // this step's text.
        m_pCircle = &step.nested;
        // This only pushes the production's sequence above the current step. If the production was
        // visited before, nothing is pushed and the next turn of the loop takes the following
        // name.
        production->Accept(*this);
        return;
    }
    // No circle: the branches are walked, and the sequence goes on after
    // the node when it can be passed.
    std::string* const circle = step.circle;
    // Copied out, like the circle pointer, because the pop destroys the step they are read from.
    const std::size_t sequence = step.sequence;
    m_steps.pop_back();
    // The visit of the IF node let the sequence go on provisionally; whether it really does is
    // settled here. The branches are walked in either case.
    if (!node->IsNullableNode()) EndSequence(sequence);
    m_pCircle = circle;
    PushChildChains(node);
}

// The loop reads the flag, not the visit's result; the returned value matters only for the node
// the check was started on.
bool CVisitorCheckCyclicLA::GoOnWhen(bool passable)
{
    m_bGoOn = passable;
    return passable;
}

void CVisitorCheckCyclicLA::AddCircleError(int32_t messageId, const std::string& name,
                                           CProduction* node)
{
    // Without diagnostics the walk and its result stay the same; only the messages are dropped.
    if (m_pErrorData == nullptr) return;
    const int32_t position = node->GetSourcePosition();
    m_pErrorData->AddError(GetStringWithParams(GetResString<CMverrortexts>(messageId), name),
                           node->GetParentLinkName(), position, position, kDefaultDgnField,
                           kDgnPageGrammar, kDgnLevelError, messageId, EHlpCtxKind::Parse);
}

bool CVisitorCheckCyclicLA::Visit(CProduction_LINK* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_LINK*", trace::kMethod, [&] {
        // A head seen earlier leaves the name set untouched as well, since its name is added only
        // when its body is walked.
        if (!m_pVisited->insert(node).second) return true;
        // Entered before the body is walked, so an IF inside that names this very production is
        // recognised as a circle.
        m_pNames->insert(node->GetName());
        if (node->GetFirstChild() == nullptr) throw CWhatErrorInternal("link hat no child");
        PushSequence(node->GetFirstChild());
        return true;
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
        // The included head only pushes its body, so this nested call stays shallow. The circle
        // text is unchanged, which makes the included body part of the same level.
        node->GetFirstChild()->Accept(*this);
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_ALT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_ALT*", trace::kMethod, [&] {
        // The branches are walked even when the node cannot be passed: their own beginnings are
        // still reached without reading a token.
        PushChildChains(node);
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_OPT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_OPT*", trace::kMethod, [&] {
        PushChildChains(node);
        // An option can be skipped, so what follows it is reached whatever its content is.
        return GoOnWhen(true);
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_OREP* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_OREP*", trace::kMethod, [&] {
        PushChildChains(node);
        return GoOnWhen(true);
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_REP* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_REP*", trace::kMethod, [&] {
        PushChildChains(node);
        // Unlike the two kinds above, this one may be impassable, so the node's own nullability
        // decides.
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_COUNT* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_COUNT*", trace::kMethod, [&] {
        PushChildChains(node);
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_COND* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_COND*", trace::kMethod, [&] {
        PushChildChains(node);
        return GoOnWhen(node->IsNullableNode());
    });
}

bool CVisitorCheckCyclicLA::Visit(CProduction_IF* node)
{
    return Traced("CVisitorCheckCyclicLA::Visit(CProduction_IF*", trace::kMethod, [&] {
        // The look-ahead names first, one by one; after a circle its further
        // names, its branches and the rest of the sequence are not examined.
        m_steps.push_back({EStep::kLookAheads, node, m_pCircle, m_nSequence, 0, {}});
        return GoOnWhen(true);
    });
}
