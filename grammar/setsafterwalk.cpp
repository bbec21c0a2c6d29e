#include "grammar/setsafterwalk.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/bset.h"
#include "foundation/trace.h"
#include "grammar/chainanswers.h"
#include "grammar/childchains.h"
#include "grammar/graphnesting.h"
#include "grammar/production.h"
#include "grammar/production_any.h"
#include "grammar/production_link.h"
#include "grammar/production_orep.h"
#include "grammar/production_skip.h"

// The walk's state lives in a class that is a friend of the nodes'.
class CSetsAfterWalker {
public:
    CSetsAfterWalker(ESetsAfter sets, bool flag);
    void Run(CProduction* start);

private:
    // Where an entry goes on.
    enum class EStage : unsigned char {
        kEnter,  // nothing done yet
        kInner,  // the body, alternatives, branches or rule body
        kRest,   // the rest of the chain
    };
    // One node whose walk is under way, and what it holds while its nested
    // chains are walked.
    struct SFrame {
        CProduction* node = nullptr;  // borrowed
        CProduction* rest = nullptr;  // the next node of the chain's rest to walk; null: none
        bool beginsChain = false;     // the node began its chain's walk
        EStage stage = EStage::kEnter;
        bool waiting = false;   // a nested chain was begun and has ended since
        bool raised = false;    // a repetition counts as entered
        std::size_t begin = 0;  // the node's nested chains in `m_chains`
        std::size_t next = 0;   // the next of them
        std::size_t end = 0;
        CBSet before;  // what the alternatives before begin with, where none leads to the node
        std::optional<CChainAnswersPass> pass;
        std::optional<CCalledRuleGuard> called;
        std::optional<CGraphNestingLevels> nesting;
    };

    void Push(CProduction* node, bool beginsChain);
    void Pop();
    void Step(SFrame& frame);
    // The node's own part, before its nested chains.
    void Own(CProduction* node);
    // What an alternative's leading node gives up, right after its walk.
    void AfterAlternative(SFrame& frame, CProduction* alternative);
    const char* FormName(ENodeKind kind) const;

    // Per thread: the entries and listed chains of the walks under way, a
    // walk begun inside another's node work above the other's; kept only so
    // that a warm walk allocates nothing.
    struct SStore {
        std::vector<std::unique_ptr<SFrame>> frames;  // below `depth` live, above kept for reuse
        std::size_t depth = 0;
        std::vector<CProduction*> chains;  // the nested chains the entries list
    };
    static SStore& Store();

    ESetsAfter m_eSets;
    bool m_bFlag;
    SStore& m_store;
    std::vector<std::unique_ptr<SFrame>>& m_frames;
    std::size_t& m_depth;
    std::vector<CProduction*>& m_chains;
    std::size_t m_base;  // the entries of walks this one began inside
};

[[gnu::noinline]] CSetsAfterWalker::SStore& CSetsAfterWalker::Store()
{
    thread_local SStore t_setsAfterStore;
    return t_setsAfterStore;
}

CSetsAfterWalker::CSetsAfterWalker(ESetsAfter sets, bool flag)
    : m_eSets(sets),
      m_bFlag(flag),
      m_store(Store()),
      m_frames(m_store.frames),
      m_depth(m_store.depth),
      m_chains(m_store.chains),
      m_base(m_store.depth)
{}

void CSetsAfterWalk::Run(CProduction* start, ESetsAfter sets, bool flag)
{
    CSetsAfterWalker walker(sets, flag);
    walker.Run(start);
}

namespace {
// The FIRST set of a chain as a rule FIRST walk sees it.
CBSet RuleFirstOfChain(CProduction* chain)
{
    CBSet set;
    CProdVisitedSet visited;
    chain->CompNTFirstSet(set, visited, ready::kRuleFirst);
    return set;
}

bool IsLoopFromOne(ENodeKind kind)
{
    return kind == ENodeKind::REP || kind == ENodeKind::COUNT || kind == ENodeKind::COND;
}
}  // namespace

void CSetsAfterWalker::Run(CProduction* start)
{
    struct SUnwind {
        CSetsAfterWalker& walker;
        // Entries left by an exception hold levels, passes and raised counts.
        std::size_t chains;
        ~SUnwind()
        {
            while (walker.m_depth > walker.m_base) walker.Pop();
            walker.m_chains.resize(chains);
        }
        SUnwind(const SUnwind&) = delete;
        SUnwind& operator=(const SUnwind&) = delete;
    } unwind{*this, m_chains.size()};
    Push(start, true);
    while (m_depth > m_base) Step(*m_frames[m_depth - 1]);
}

void CSetsAfterWalker::Push(CProduction* node, bool beginsChain)
{
    if (m_depth == m_frames.size()) m_frames.push_back(std::make_unique<SFrame>());
    SFrame& frame = *m_frames[m_depth];
    frame.node = node;
    frame.rest = nullptr;
    frame.beginsChain = beginsChain;
    frame.stage = EStage::kEnter;
    frame.waiting = false;
    frame.raised = false;
    ++m_depth;
}

void CSetsAfterWalker::Pop()
{
    SFrame& frame = *m_frames[m_depth - 1];
    frame.nesting.reset();
    frame.called.reset();
    frame.pass.reset();
    if (frame.raised) {
        frame.raised = false;
        frame.node->DecrLoopCount();
    }
    --m_depth;
}

const char* CSetsAfterWalker::FormName(ENodeKind kind) const
{
    const bool any = m_eSets == ESetsAfter::kAny;
    switch (kind) {
    case ENodeKind::Link:
        return any ? "CProduction_LINK::CompAnySet" : "CProduction_LINK::CompSkipSet";
    case ENodeKind::NT:
        return any ? "CProduction_NT::CompAnySet" : "CProduction_NT::CompSkipSet";
    case ENodeKind::T:
        return any ? "CProduction_T::CompAnySet" : "CProduction::CompSkipSet";
    case ENodeKind::SKIP:
        return any ? "CProduction_T::CompAnySet" : "CProduction_SKIP::CompSkipSet";
    case ENodeKind::ANY:
        return any ? "CProduction_ANY::CompAnySet" : "CProduction_ANY::CompSkipSet";
    case ENodeKind::ALT:
        return any ? "CProduction_ALT::CompAnySet" : "CProduction_ALT::CompSkipSet";
    case ENodeKind::IF:
        return any ? "CProduction_IF::CompAnySet" : "CProduction_IF::CompSkipSet";
    case ENodeKind::OPT:
    case ENodeKind::OREP:
        return any ? "CProduction_OREP::CompAnySet" : "CProduction_OREP::CompSkipSet";
    case ENodeKind::REP:
    case ENodeKind::COUNT:
    case ENodeKind::COND:
        return any ? "CProduction_REP::CompAnySet" : "CProduction_REP::CompSkipSet";
    default:
        return any ? "CProduction::CompAnySet" : "CProduction::CompSkipSet";
    }
}

void CSetsAfterWalker::Step(SFrame& frame)
{
    CProduction* node = frame.node;
    const ENodeKind kind = node->GetType();
    switch (frame.stage) {
    case EStage::kEnter:
        Traced(FormName(kind), trace::kMethod, [] {});
        Own(node);
        frame.begin = m_chains.size();
        if (kind == ENodeKind::Link) {
            if (node->m_pFirstChild == nullptr) return Pop();
            m_chains.push_back(node->m_pFirstChild);
            // The any-token questions of the rule's nodes share their answers.
            if (m_eSets == ESetsAfter::kAny) frame.pass.emplace();
        } else {
            ForEachChildChain(node, [&](CProduction* chain) { m_chains.push_back(chain); });
        }
        frame.end = m_chains.size();
        frame.next = frame.begin;
        frame.before = CBSet();
        frame.stage = EStage::kInner;
        [[fallthrough]];
    case EStage::kInner:
        if (frame.waiting) {
            frame.waiting = false;
            if (kind == ENodeKind::ALT) AfterAlternative(frame, m_chains[frame.next - 1]);
            frame.nesting.reset();
            frame.called.reset();
        }
        if (frame.next < frame.end) {
            CProduction* chain = m_chains[frame.next++];
            // A rule body counts its nesting from none, as a called rule's;
            // any other nested chain is one level of the graph's nesting.
            if (kind == ENodeKind::Link)
                frame.called.emplace();
            else
                frame.nesting.emplace(1);
            frame.waiting = true;
            Push(chain, true);
            return;
        }
        m_chains.resize(frame.begin);
        frame.pass.reset();
        if (kind == ENodeKind::OPT || kind == ENodeKind::OREP || IsLoopFromOne(kind)) {
            // After the body: a repetition counts as entered from here on.
            auto* loop = static_cast<CProduction_OREP*>(node);
            const bool fromOne = IsLoopFromOne(kind);
            if (fromOne) {
                node->IncrLoopCount();
                frame.raised = true;
            }
            if (m_eSets == ESetsAfter::kAny)
                loop->AnySetAfterBody(m_bFlag, fromOne);
            else
                loop->SkipSetAfterBody(m_bFlag, fromOne);
        }
        if (frame.beginsChain && kind != ENodeKind::Link) frame.rest = node->m_pNextSibling;
        frame.stage = EStage::kRest;
        [[fallthrough]];
    case EStage::kRest:
        if (frame.rest != nullptr) {
            CProduction* restNode = frame.rest;
            frame.rest = restNode->m_pNextSibling;
            Push(restNode, false);
            return;
        }
        Pop();
        return;
    }
}

void CSetsAfterWalker::Own(CProduction* node)
{
    const ENodeKind kind = node->GetType();
    if (m_eSets == ESetsAfter::kAny) {
        switch (kind) {
        case ENodeKind::T:
        case ENodeKind::SKIP:
            if (CProduction* next = node->GetNextNode())
                node->m_bExpectingAny = next->LeadingAny(false) != nullptr;
            return;
        case ENodeKind::ANY:
            if (!m_bFlag && node->m_pParentLink != nullptr &&
                CProduction_SKIP::CanEndProduction(node->m_pParent,
                                                   node->m_pNextSibling != nullptr)) {
                node->AnySetsErase(node->m_pParentLink->GetFollowSet());
                node->AnySetsErase(node->m_pParentLink->GetUnitedFollowSet());
            }
            return;
        case ENodeKind::NT:
            if (m_bFlag) return;
            if (CProduction* next = node->GetNextNode())
                node->m_bExpectingAny = next->LeadingAny(false) != nullptr;
            if (node->m_pFirstChild != nullptr && node->IsNullableSecondLoop() &&
                node->m_pFirstChild->LeadingAny(false) != nullptr) {
                node->m_bExpectingAny = true;
                if (node->m_pNextSibling != nullptr) {
                    CBSet after;
                    CProdVisitedSet walk;
                    node->m_pNextSibling->CompNTFirstSet(after, walk, ready::kSkipFirst);
                    node->m_pFirstChild->AnySetsErase(after);
                }
            }
            return;
        default:
            return;
        }
    }
    switch (kind) {
    case ENodeKind::SKIP:
        if (node->m_pParentLink != nullptr &&
            CProduction_SKIP::CanEndProduction(node->m_pParent, node->m_pNextSibling != nullptr)) {
            node->SkipAltsSetAdd(node->m_pParentLink->GetFollowSet());
            node->SkipAltsSetAdd(node->m_pParentLink->GetUnitedFollowSet());
        }
        return;
    case ENodeKind::NT:
        if (m_bFlag) return;
        if (node->m_pFirstChild != nullptr && node->m_pNextSibling != nullptr &&
            node->IsNullableSecondLoop() && node->m_pFirstChild->LeadingSkip() != nullptr) {
            CBSet after;
            CProdVisitedSet walk;
            node->m_pNextSibling->CompNTFirstSet(after, walk, ready::kSkipFirst);
            node->m_pFirstChild->SkipAltsSetAdd(after);
        }
        return;
    default:
        return;
    }
}

void CSetsAfterWalker::AfterAlternative(SFrame& frame, CProduction* alternative)
{
    // Every any-token or skip node that begins an alternative gives up the
    // tokens that begin the other alternatives: those before it that begin
    // with no such node, and all after it.
    if (m_eSets == ESetsAfter::kAny) {
        CProduction_ANY* any = alternative->LeadingAny(m_bFlag);
        if (any == nullptr) {
            frame.before.Unite(RuleFirstOfChain(alternative));
            return;
        }
        frame.node->m_bExpectingAny = true;
        if (m_bFlag)
            any->FirstSetErase(frame.before);
        else
            alternative->AnySetsErase(frame.before);
        for (std::size_t later = frame.next; later < frame.end; ++later) {
            const CBSet tokens = RuleFirstOfChain(m_chains[later]);
            if (m_bFlag)
                any->FirstSetErase(tokens);
            else
                alternative->AnySetsErase(tokens);
        }
        return;
    }
    CProduction_SKIP* skip = alternative->LeadingSkip();
    if (skip == nullptr) {
        frame.before.Unite(RuleFirstOfChain(alternative));
        return;
    }
    if (m_bFlag)
        skip->FirstSetErase(frame.before);
    else
        alternative->SkipAltsSetAdd(frame.before);
    for (std::size_t later = frame.next; later < frame.end; ++later) {
        const CBSet tokens = RuleFirstOfChain(m_chains[later]);
        if (m_bFlag)
            skip->FirstSetErase(tokens);
        else
            alternative->SkipAltsSetAdd(tokens);
    }
}
