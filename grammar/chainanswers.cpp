#include "grammar/chainanswers.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/bset.h"
#include "grammar/production.h"
#include "grammar/prodtypes.h"

// The answers' tables, named rather than anonymous: the pass's record that
// holds them is known by name outside this file.
namespace chainanswers {
// Hash of a node and two small numbers, for the keyed answers below.
struct SNodeKeyHash {
    std::size_t operator()(const std::tuple<const CProduction*, uint32_t, uint64_t>& key) const
    {
        const auto& [node, small, generation] = key;
        return std::hash<const void*>()(node) ^ (std::hash<uint64_t>()(generation) * 31 + small);
    }
};
using NodeKey = std::tuple<const CProduction*, uint32_t, uint64_t>;

// The kept break answers, in one open-addressed table. A grammar of ten
// thousand rules keeps a third of a million of them while its scanners are
// made, and a map of nodes spent an allocation and some sixty bytes on each,
// at the compile's highest use of memory; here one takes sixteen bytes. Only
// looked up, never listed, so the slots' order changes nothing.
class CBreakAnswers {
public:
    bool Find(const CProduction* node, int32_t breakSym, int32_t depth, bool& answer) const
    {
        if (m_entries.empty() || depth < 0) return false;
        const SEntry& entry = m_entries[SlotOf(m_entries, node, breakSym, depth)];
        if (entry.node == nullptr) return false;
        answer = (entry.depthAndAnswer & 1U) != 0;
        return true;
    }
    void Keep(const CProduction* node, int32_t breakSym, int32_t depth, bool answer)
    {
        // A negative depth is never asked; such an answer is simply not kept.
        if (depth < 0) return;
        if ((m_nUsed + 1) * 4 > m_entries.size() * 3) Grow();
        SEntry& entry = m_entries[SlotOf(m_entries, node, breakSym, depth)];
        if (entry.node == nullptr) ++m_nUsed;
        entry.node = node;
        entry.breakSym = breakSym;
        entry.depthAndAnswer = (static_cast<uint32_t>(depth) << 1U) | (answer ? 1U : 0U);
    }

private:
    struct SEntry {
        const CProduction* node = nullptr;  // null: a free slot
        int32_t breakSym = 0;
        uint32_t depthAndAnswer = 0;  // the depth above the lowest bit, the answer in it
    };

    // The slot that holds the key, or the free slot where it would go. The
    // table always has free slots (it grows at three quarters full).
    static std::size_t SlotOf(const std::vector<SEntry>& entries, const CProduction* node,
                              int32_t breakSym, int32_t depth)
    {
        const uint64_t numbers = (static_cast<uint64_t>(static_cast<uint32_t>(breakSym)) << 32U) |
                                 static_cast<uint32_t>(depth);
        uint64_t hash = reinterpret_cast<uintptr_t>(node) ^ (numbers * 0x9E3779B97F4A7C15ULL);
        hash ^= hash >> 29U;
        hash *= 0xBF58476D1CE4E5B9ULL;
        hash ^= hash >> 32U;
        const std::size_t mask = entries.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const SEntry& entry = entries[slot];
            if (entry.node == nullptr ||
                (entry.node == node && entry.breakSym == breakSym &&
                 (entry.depthAndAnswer >> 1U) == static_cast<uint32_t>(depth)))
                return slot;
        }
    }
    void Grow()
    {
        std::vector<SEntry> grown(m_entries.empty() ? 64 : m_entries.size() * 2);
        for (const SEntry& entry : m_entries) {
            if (entry.node == nullptr) continue;
            const auto depth = static_cast<int32_t>(entry.depthAndAnswer >> 1U);
            grown[SlotOf(grown, entry.node, entry.breakSym, depth)] = entry;
        }
        m_entries.swap(grown);
    }

    std::vector<SEntry> m_entries;  // a power of two of slots, or none
    std::size_t m_nUsed = 0;        // the slots that hold an answer
};

}  // namespace chainanswers

struct SChainAnswers {
    using Key = chainanswers::NodeKey;
    using Hash = chainanswers::SNodeKeyHash;
    std::map<std::pair<const CProduction*, bool>, CProduction_ANY*> leadingAny;
    chainanswers::CBreakAnswers directBreak;
    std::unordered_map<Key, CProduction_ANY*, Hash> ownLeadingAny;
    std::unordered_map<Key, CBSet, Hash> firstFrom;
};

namespace {
thread_local uint64_t g_nLoopCountChanges = 0;  // loop counts raised or lowered on this thread

struct SPairHash {
    std::size_t operator()(const std::pair<const CProduction*, uint64_t>& key) const
    {
        return std::hash<const void*>()(key.first) ^ (std::hash<uint64_t>()(key.second) * 31);
    }
};
thread_local SChainAnswers* g_pPass = nullptr;  // the pass that lives now on this thread, if any

using DescentMap = std::unordered_map<const CProduction*, SLeftmostDescent>;
// The leading-calls pass's answers.
struct SLeadingCalls {
    DescentMap descents;
    std::unordered_map<std::pair<const CProduction*, uint64_t>, CProduction_SKIP*, SPairHash> skips;
};
thread_local SLeadingCalls* g_pLeadingCalls = nullptr;

// The rule-answers pass's answers, per head.
struct SRuleAnswers {
    std::unordered_map<const CProduction*, SHeadSkipReach> skipReach;
    std::unordered_set<const CProduction*> noLeadingAny;
};
thread_local SRuleAnswers* g_pRuleAnswers = nullptr;

bool LeadsIntoRule(const CProduction* node)
{
    return node->GetType() == ENodeKind::NT || node->GetType() == ENodeKind::Link;
}
}  // namespace

CLeadingCallsPass::CLeadingCallsPass() : m_bBegan(g_pLeadingCalls == nullptr)
{
    if (m_bBegan) g_pLeadingCalls = new SLeadingCalls;
}

CLeadingCallsPass::~CLeadingCallsPass()
{
    if (!m_bBegan) return;
    delete g_pLeadingCalls;
    g_pLeadingCalls = nullptr;
}

CRuleAnswersPass::CRuleAnswersPass() : m_bBegan(g_pRuleAnswers == nullptr)
{
    if (m_bBegan) g_pRuleAnswers = new SRuleAnswers;
}

CRuleAnswersPass::~CRuleAnswersPass()
{
    if (!m_bBegan) return;
    delete g_pRuleAnswers;
    g_pRuleAnswers = nullptr;
}

SHeadSkipReach* HeadSkipReach(const CProduction* head)
{
    return g_pRuleAnswers != nullptr ? &g_pRuleAnswers->skipReach[head] : nullptr;
}

bool FindNoLeadingAnyOfHead(const CProduction* head)
{
    return g_pRuleAnswers != nullptr && g_pRuleAnswers->noLeadingAny.count(head) != 0;
}

void KeepNoLeadingAnyOfHead(const CProduction* head)
{
    if (g_pRuleAnswers != nullptr) g_pRuleAnswers->noLeadingAny.insert(head);
}

bool FindLeadingSkip(const CProduction* call, CProduction_SKIP*& skip)
{
    if (g_pLeadingCalls == nullptr) return false;
    const auto found = g_pLeadingCalls->skips.find({call, g_nLoopCountChanges});
    if (found == g_pLeadingCalls->skips.end()) return false;
    skip = found->second;
    return true;
}

void KeepLeadingSkip(const CProduction* call, CProduction_SKIP* skip)
{
    if (g_pLeadingCalls != nullptr) g_pLeadingCalls->skips[{call, g_nLoopCountChanges}] = skip;
}

namespace {
// The answer of `node` from the answer of the node after it on the descent.
SLeftmostDescent DescentThrough(CProduction* node, const SLeftmostDescent& below)
{
    SLeftmostDescent own;
    own.cyclic = below.cyclic;
    if (!LeadsIntoRule(node)) {
        own.stop = node;
        own.nullableStop = node;
        return own;
    }
    own.stop = below.stop;
    own.stopIsChildless = below.stopIsChildless;
    if (node->IsNullableNode()) {
        own.nullableStop = node;
    } else {
        own.nullableStop = below.nullableStop;
        own.nullableStopIsChildless = below.nullableStopIsChildless;
    }
    return own;
}
}  // namespace

bool FindLeftmostDescent(CProduction* start, SLeftmostDescent& descent)
{
    if (g_pLeadingCalls == nullptr) return false;
    DescentMap& kept = g_pLeadingCalls->descents;
    if (const auto found = kept.find(start); found != kept.end()) {
        descent = found->second;
        return true;
    }
    // Down to a node with a kept answer, to the end, or back to a node of
    // this walk; then every node passed takes its answer, the last first.
    std::vector<CProduction*> path;
    std::unordered_map<const CProduction*, size_t> passed;
    SLeftmostDescent below;
    size_t rest = 0;  // the nodes of `path` that still need their answer
    CProduction* node = start;
    for (; node != nullptr; node = node->GetFirstChild()) {
        if (const auto found = kept.find(node); found != kept.end()) {
            below = found->second;
            break;
        }
        const auto [at, isNew] = passed.emplace(node, path.size());
        if (!isNew) break;
        path.push_back(node);
    }
    rest = path.size();
    if (node == nullptr && !path.empty()) {
        // The last node has no first child.
        CProduction* last = path.back();
        SLeftmostDescent own;
        own.stop = own.nullableStop = last;
        if (LeadsIntoRule(last)) {
            own.stopIsChildless = true;
            own.nullableStopIsChildless = !last->IsNullableNode();
        }
        kept.emplace(last, own);
        below = own;
        --rest;
    } else if (node != nullptr && kept.count(node) == 0) {
        // Back to `path[first]`: the nodes from there on lie on a circle.
        // Walking it backwards twice, each node meets the nearest stops
        // after it the second time round.
        const size_t first = passed.at(node);
        const size_t length = path.size() - first;
        CProduction* stop = nullptr;
        CProduction* nullableStop = nullptr;
        std::vector<SLeftmostDescent> circle(length);
        for (const bool answer : {false, true}) {
            for (size_t i = length; i-- > 0;) {
                CProduction* on = path[first + i];
                if (!LeadsIntoRule(on)) {
                    stop = on;
                    nullableStop = on;
                } else if (on->IsNullableNode()) {
                    nullableStop = on;
                }
                if (!answer) continue;
                circle[i].cyclic = true;
                circle[i].stop = stop;
                circle[i].nullableStop = nullableStop;
            }
        }
        for (size_t i = 0; i < length; ++i) kept.emplace(path[first + i], circle[i]);
        below = circle[0];
        rest = first;
    }
    for (size_t i = rest; i-- > 0;) {
        below = DescentThrough(path[i], below);
        kept.emplace(path[i], below);
    }
    descent = kept.at(start);
    return true;
}

CChainAnswersPass::CChainAnswersPass() : m_bBegan(g_pPass == nullptr)
{
    if (m_bBegan) g_pPass = new SChainAnswers;
}

CChainAnswersPass::~CChainAnswersPass()
{
    if (!m_bBegan) return;
    delete g_pPass;
    g_pPass = nullptr;
}

SChainAnswers* ChainAnswersNow() { return g_pPass; }

bool FindLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                    CProduction_ANY*& any)
{
    if (answers == nullptr) return false;
    const auto found = answers->leadingAny.find({node, withinRule});
    if (found == answers->leadingAny.end()) return false;
    any = found->second;
    return true;
}

void KeepLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                    CProduction_ANY* any)
{
    if (answers != nullptr) answers->leadingAny[{node, withinRule}] = any;
}

// The parameters are those of `HasDirectBreak`, whose answer is kept.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
bool FindDirectBreak(SChainAnswers* answers, const CProduction* node, int32_t breakSym,
                     int32_t depth, bool& answer)
{
    return answers != nullptr && answers->directBreak.Find(node, breakSym, depth, answer);
}

// The parameters are those of `HasDirectBreak`, whose answer is kept.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void KeepDirectBreak(SChainAnswers* answers, const CProduction* node, int32_t breakSym,
                     int32_t depth, bool answer)
{
    if (answers != nullptr) answers->directBreak.Keep(node, breakSym, depth, answer);
}

void NoteLoopCountChange() { ++g_nLoopCountChanges; }

bool FindOwnLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                       CProduction_ANY*& any)
{
    if (answers == nullptr) return false;
    const auto found = answers->ownLeadingAny.find({node, withinRule, g_nLoopCountChanges});
    if (found == answers->ownLeadingAny.end()) return false;
    any = found->second;
    return true;
}

void KeepOwnLeadingAny(SChainAnswers* answers, const CProduction* node, bool withinRule,
                       CProduction_ANY* any)
{
    if (answers != nullptr) answers->ownLeadingAny[{node, withinRule, g_nLoopCountChanges}] = any;
}

bool FindFirstFrom(const CProduction* node, uint16_t mask, CBSet& set)
{
    if (g_pPass == nullptr) return false;
    const auto found = g_pPass->firstFrom.find({node, mask, g_nLoopCountChanges});
    if (found == g_pPass->firstFrom.end()) return false;
    set.Unite(found->second);
    return true;
}

void KeepFirstFrom(const CProduction* node, uint16_t mask, const CBSet& set)
{
    if (g_pPass != nullptr) g_pPass->firstFrom[{node, mask, g_nLoopCountChanges}] = set;
}
