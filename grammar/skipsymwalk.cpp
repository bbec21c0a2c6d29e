#include "grammar/skipsymwalk.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "foundation/trace.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_if.h"
#include "grammar/production_skip.h"

namespace {
bool IsRepetition(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}

// The kinds whose part takes the symbol of the node after them, on the way
// back along the chain: every kind without a form of its own.
bool TakesFromNext(ENodeKind kind)
{
    switch (kind) {
    case ENodeKind::T:
    case ENodeKind::SKIP:
    case ENodeKind::NT:
    case ENodeKind::ALT:
    case ENodeKind::OPT:
    case ENodeKind::OREP:
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
    case ENodeKind::IF:
    case ENodeKind::Link:
        return false;
    default:
        return true;
    }
}
}  // namespace

// One chain of the walk: the node whose own part is under way, its nested
// chains in their order and the next one to walk, and the guards the chain
// holds while it is walked.
struct CSkipSymWalk::SFrame {
    CProduction* first;
    CProduction* node;                   // the node whose own part is under way; null: done
    std::vector<CProduction*> inner;     // the node's nested chains
    std::size_t nextInner = 0;           // the next of them to walk
    bool entered = false;                // the node's own part has begun
    std::optional<CGraphNestingGuard> nesting;                  // for a nested chain
    std::optional<CProduction::CRaisedLoopCount> firstRaised;   // a first repetition's, for the chain
    std::optional<CProduction::CRaisedLoopCount> nodeRaised;    // a later repetition's, for its part

    explicit SFrame(CProduction* start) : first(start), node(start) {}
};

void CSkipSymWalk::Run(CProduction* first, bool& changed, CMVErrorData* diagnostics)
{
    Traced("CSkipSymWalk::Run", trace::kMethod, [&] {
        // The frames are left from the innermost out, also when an exception
        // passes: the guards of one counter unwind in the reverse order of
        // their making. A deque keeps a frame in place while inner ones come and go.
        struct SFrames {
            std::deque<SFrame> list;
            ~SFrames()
            {
                while (!list.empty()) list.pop_back();
            }
        } frames;
        frames.list.emplace_back(first);
        while (!frames.list.empty()) {
            SFrame& top = frames.list.back();
            CProduction* node = top.node;
            if (node == nullptr) {
                // Back from the chain's end: each node that takes the symbol
                // of the node after it, the first node last.
                std::vector<CProduction*> chain;
                for (CProduction* at = top.first; at != nullptr; at = at->GetNextSibling())
                    chain.push_back(at);
                for (std::size_t place = chain.size(); place-- > 0;) {
                    CProduction* at = chain[place];
                    CProduction* next = at->GetNextSibling();
                    if (next != nullptr && TakesFromNext(at->GetType()))
                        at->AcceptSkipSym(diagnostics, at->m_nSkipSym, next->GetSkipSym(),
                                          changed);
                }
                frames.list.pop_back();
                continue;
            }
            const ENodeKind kind = node->GetType();
            if (!top.entered) {
                top.entered = true;
                top.inner.clear();
                top.nextInner = 0;
                if (IsRepetition(kind)) {
                    // A repetition is raised while it is looked at from
                    // inside; the chain's first one for the whole chain.
                    if (node == top.first)
                        top.firstRaised.emplace(node);
                    else
                        top.nodeRaised.emplace(node);
                }
                switch (kind) {
                case ENodeKind::NT:
                    if (CProduction* called = node->GetFirstChild())
                        node->AcceptSkipSym(diagnostics, node->m_nSkipSym, called->GetSkipSym(),
                                            changed);
                    break;
                case ENodeKind::OPT:
                case ENodeKind::OREP:
                case ENodeKind::REP:
                case ENodeKind::COUNT:
                case ENodeKind::COND:
                    if (CProduction* body = node->GetFirstChild()) top.inner.push_back(body);
                    break;
                case ENodeKind::ALT:
                    for (const auto& alternative : *static_cast<CProduction_ALT*>(node))
                        top.inner.push_back(alternative.second);
                    break;
                case ENodeKind::IF: {
                    auto* branching = static_cast<CProduction_IF*>(node);
                    for (CProduction* branch : {branching->GetIfBranch(), branching->GetElseBranch()})
                        if (branch != nullptr) top.inner.push_back(branch);
                    break;
                }
                default:
                    break;
                }
            } else if (kind != ENodeKind::IF) {
                // A nested chain was walked: alternatives, options and
                // repetitions take its leading skip node's symbol, in the
                // nesting level of that chain.
                CProduction* chain = top.inner[top.nextInner - 1];
                CGraphNestingGuard nesting;
                if (CProduction_SKIP* skip = chain->LeadingSkip())
                    node->AcceptSkipSym(diagnostics, node->m_nSkipSym, skip->GetSym(), changed);
            }
            if (top.nextInner < top.inner.size()) {
                CProduction* chain = top.inner[top.nextInner++];
                SFrame& entered = frames.list.emplace_back(chain);
                entered.nesting.emplace();
                continue;
            }
            if (kind == ENodeKind::IF) {
                // The first branch that leads to a skip node gives its symbol.
                for (CProduction* branch : top.inner) {
                    CGraphNestingGuard nesting;
                    if (CProduction_SKIP* skip = branch->LeadingSkip()) {
                        branch->SetSkipSym(skip->GetSym());
                        node->AcceptSkipSym(diagnostics, node->m_nSkipSym, skip->GetSym(),
                                            changed);
                        break;
                    }
                }
            }
            top.nodeRaised.reset();
            top.node = node->GetNextSibling();
            top.entered = false;
        }
    });
}
