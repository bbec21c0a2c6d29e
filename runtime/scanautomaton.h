// The scan automaton: the literals and the pattern alternation of a composed
// scanner (or an ignore pattern) as one deterministic automaton over bytes.
//
// It is built once from the literal texts (as the literal part's search tree
// holds them: exact or folded bytes) and the regex part's pattern (structure
// from scanpattern.h, atoms probed in Boost with the part's flags): Thompson
// automaton, then subset construction over byte classes. One pass from the
// scan position yields the longest literal that passes the whole-word test
// and the longest pattern match with the first-written alternative of that
// length, which is Boost's leftmost-longest answer for an anchored
// alternation. A searched pattern (a skip part's stop texts, not anchored)
// answers where its first match begins (`FindFirst`).
// Invariants: state 0 is dead; state numbers are premultiplied by the class
// stride; states from `m_firstAccept` on accept something, so the scan loop
// tests acceptance with one comparison, and those from `m_firstLiteralAccept`
// on accept a literal; at most one literal accepts in a state; accepting
// states that lead nowhere come last among those of their kind, so the scan
// stops in them without reading the next byte. The transitions are held in
// 16 bits where every premultiplied state fits.
// Speed: the scan costs one table load per byte, and a byte that leads to a
// live state accepting nothing one comparison; a silent state that keeps
// itself on many bytes (the inside of a string) is passed through by a
// byte table, whose tests do not wait for each other.
// Ownership: built automatons are immutable and shared (`Obtain`): identical
// inputs give one automaton, held by every scanner that uses it.
// Not a substitute for Boost's meaning: sub-matches and every pattern that
// `CMV_PatternParser` refuses stay with Boost; over `kMaxAutomatonStates`
// states the caller keeps Boost as well.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/scanpattern.h"
#include "runtime/tst.h"

namespace morva {

// What reads the literals, patterns and ignorable text of a composed
// scanner, and finds the stop texts of a skip part.
enum class EScanEngine : uint8_t {
    Automaton,  // the shared scan automaton where it can stand for the parts (the default)
    Boost,      // always the parts themselves: the search tree and Boost.Regex
};

// Largest automaton built; a part that needs more keeps Boost.
inline constexpr int32_t kMaxAutomatonStates = 20000;
// Largest intermediate (Thompson) automaton built on the way.
inline constexpr int32_t kMaxThompsonStates = 200000;

// What an automaton is made from.
struct SAutomatonSource {
    // Literal texts as the search tree holds them (folded when it ignores case).
    std::vector<std::string> literals;
    bool literalsIgnoreCase = false;  // a literal byte matches every byte that folds to it
    std::string pattern;              // empty: no pattern alternatives
    uint32_t flags = 0;               // the pattern's Boost syntax flags
    // The pattern is searched (a skip part's stop texts), not anchored by
    // \A: the automaton then answers where its first match begins.
    bool searched = false;

    std::string Key() const
    {
        std::string key = std::to_string(flags) + (literalsIgnoreCase ? "i" : "e") +
                          (searched ? "s" : "a") +
                          std::to_string(pattern.size()) + ":" + pattern;
        for (const std::string& text : literals) key += std::to_string(text.size()) + ":" + text;
        return key;
    }
};

class CMV_ScanAutomaton {
public:
    // One pattern alternative: the outermost alternation's branch, and the
    // capture groups that surely took part when it matched.
    struct SAlternative {
        int32_t groupsBegin = 0;            // capture numbers of the branch: [groupsBegin, groupsEnd)
        int32_t groupsEnd = 0;
        std::vector<int32_t> surelyMatched;  // groups enclosing the whole branch
    };

    // What one scan found; -1 lengths for nothing.
    struct SResult {
        int32_t literalLength = -1;
        int32_t literal = -1;  // index into the source's literals
        int32_t patternLength = -1;
        int32_t alternative = -1;  // index into Alternatives()
    };

    // The shared automaton for `source`, built on first request; null when the
    // pattern uses what the automaton does not model or needs too many states.
    static std::shared_ptr<const CMV_ScanAutomaton> Obtain(const SAutomatonSource& source)
    {
        // Sharing only: one thread builds and reads (the runtime has no threads).
        static std::map<std::string, std::weak_ptr<const CMV_ScanAutomaton>> built;
        static std::map<std::string, bool> refused;
        const std::string key = source.Key();
        if (refused.count(key) != 0) return nullptr;
        auto& slot = built[key];
        if (auto held = slot.lock()) return held;
        std::shared_ptr<CMV_ScanAutomaton> made;
        try {
            made = std::make_shared<CMV_ScanAutomaton>(source);
        } catch (const CMV_PatternUnsupported&) {
            built.erase(key);
            refused.emplace(key, true);
            return nullptr;
        }
        slot = made;
        return made;
    }

    // Not copied: its stay pointers point into its own tables.
    CMV_ScanAutomaton(const CMV_ScanAutomaton&) = delete;
    CMV_ScanAutomaton& operator=(const CMV_ScanAutomaton&) = delete;

    // Builds; throws CMV_PatternUnsupported.
    explicit CMV_ScanAutomaton(const SAutomatonSource& source)
    {
        SPatternTree tree;
        CMV_AtomProbe probe(source.flags);
        std::vector<int32_t> branches;
        for (const std::string& text : source.literals) {
            branches.push_back(AddLiteral(tree, text, source.literalsIgnoreCase));
            m_literalEndsInWord.push_back(IsWordChar(text.back()) ? 1 : 0);
        }
        m_literalCount = static_cast<int32_t>(source.literals.size());
        if (!source.pattern.empty()) {
            CMV_PatternParser(source.pattern, probe, tree).Parse();
            // A searched pattern that begins with \A matches only where the
            // search begins; Boost keeps it.
            if (tree.anchored == source.searched)
                throw CMV_PatternUnsupported(source.searched ? "searched pattern anchored by \\A"
                                                             : "pattern not anchored by \\A");
            SplitAlternatives(tree, branches);
            m_groups = tree.groups;
        }
        BuildThompson(tree, branches);
        BuildDeterministic(tree.sets);
        m_thompson.clear();
        m_thompson.shrink_to_fit();
    }

    // The longest literal (passing the whole-word test when `wholeWord`) and
    // the longest pattern match at `p`. Inlined where it is called, so that
    // the result stays in registers and the set-up below folds into the caller.
    [[gnu::always_inline]] void Scan(const char* p, const char* end, bool wholeWord,
                                     SResult& result) const
    {
        if (m_narrow)
            ScanWith(m_next16.data(), p, end, wholeWord, result);
        else
            ScanWide(p, end, wholeWord, result);
    }

    // Length of the longest match at `p` of anything the automaton holds; -1 for none.
    int32_t Longest(const char* p, const char* end) const
    {
        return !m_next16.empty() ? LongestWith(m_next16.data(), p, end)
                                 : LongestWith(m_next.data(), p, end);
    }

    // Where the first match in [p, end) begins (a match of any length, the
    // empty one included), or null: the first place where Boost's search
    // finds one. Bytes no match begins with are passed by a table test.
    const char* FindFirst(const char* p, const char* end) const
    {
        if (m_startAlternative >= 0) return p;
        for (; p != end; ++p) {
            if (!m_startsMatch[static_cast<uint8_t>(*p)]) continue;
            if (!m_next16.empty() ? MatchesAt(m_next16.data(), p, end) : MatchesAt(m_next.data(), p, end))
                return p;
        }
        return nullptr;
    }

    const std::vector<SAlternative>& Alternatives() const { return m_alternatives; }
    int32_t Groups() const { return m_groups; }
    int32_t States() const { return static_cast<int32_t>(m_accept.size()); }
    int32_t Classes() const { return m_classCount; }

private:
    // `Scan` over 32-bit transitions (large automatons): one copy, called.
    [[gnu::noinline]] void ScanWide(const char* p, const char* end, bool wholeWord,
                                    SResult& result) const
    {
        ScanWith(m_next.data(), p, end, wholeWord, result);
    }

    // The scan loop over a transition table of `T` (premultiplied states).
    // A byte that leads to a live state accepting nothing costs one table
    // load and one comparison: such states lie in [stride, firstAccept), and
    // the dead state 0 falls outside that range when the stride is
    // subtracted without sign.
    template <class T>
    [[gnu::always_inline]] void ScanWith(const T* next, const char* p, const char* end,
                                         bool wholeWord, SResult& result) const
    {
        const char* const begin = p;
        const char* literalEnd = nullptr;
        // Where a pattern alternative last accepted, in which state; null
        // while none has (the empty match at the start is read after the loop).
        const char* patternEnd = nullptr;
        int32_t literal = -1;
        uint32_t patternState = 0;
        const uint8_t* const classOf = m_class;
        const uint32_t stride = m_stride;
        const uint32_t silentRange = m_silentRange;
        const uint32_t firstLiteral = m_firstLiteralAccept;
        const uint32_t finalPattern = m_firstFinalPattern;
        uint32_t state = m_start;
        while (p != end) {
            state = next[state + classOf[static_cast<uint8_t>(*p)]];
            ++p;
            if (state - stride < silentRange) {
                // Bytes that keep a state that loops on itself (the inside of
                // a string, say) are passed by a table test each: none of
                // them waits for the load before it.
                const uint8_t* const stays = m_stays[state >> m_shift];
                if (stays)
                    while (p != end && stays[static_cast<uint8_t>(*p)]) ++p;
                continue;
            }
            if (state == 0) break;
            // A state where only the pattern accepts (the inside of a number,
            // say) is noted; which alternative it was is read after the loop.
            if (state < firstLiteral) {
                patternState = state;
                patternEnd = p;
                if (state >= finalPattern) break;
                continue;
            }
            const SAccept& accept = m_accept[state >> m_shift];
            const int32_t l = accept.literal;
            if (!wholeWord || !m_literalEndsInWord[l] || p == end || !IsWordChar(*p)) {
                literal = l;
                literalEnd = p;
            }
            if (accept.alternative >= 0) {
                patternState = state;
                patternEnd = p;
            }
            if (state >= m_firstFinalLiteral) break;
        }
        result.literal = literal;
        result.literalLength = literalEnd ? static_cast<int32_t>(literalEnd - begin) : -1;
        if (patternEnd) {
            result.alternative = m_accept[patternState >> m_shift].alternative;
            result.patternLength = static_cast<int32_t>(patternEnd - begin);
        } else {
            // Only the empty match at the start, if the pattern has one.
            result.alternative = m_startAlternative;
            result.patternLength = m_startAlternative >= 0 ? 0 : -1;
        }
    }

    template <class T>
    int32_t LongestWith(const T* next, const char* p, const char* end) const
    {
        const char* const begin = p;
        const char* last = m_startAlternative >= 0 ? p : nullptr;
        const uint8_t* const classOf = m_class;
        const uint32_t stride = 1u << m_shift;
        const uint32_t silentRange = m_firstAccept - stride;
        uint32_t state = m_start;
        while (p != end) {
            state = next[state + classOf[static_cast<uint8_t>(*p)]];
            ++p;
            if (state - stride < silentRange) continue;
            if (state == 0) break;
            last = p;
        }
        return last ? static_cast<int32_t>(last - begin) : -1;
    }

    // Whether a non-empty match begins at `p`: up to the first accepting state.
    template <class T>
    bool MatchesAt(const T* next, const char* p, const char* end) const
    {
        uint32_t state = m_start;
        while (p != end) {
            state = next[state + m_class[static_cast<uint8_t>(*p)]];
            ++p;
            if (state == 0) return false;
            if (state >= m_firstAccept) return true;
        }
        return false;
    }

    struct SThompsonState {
        std::vector<int32_t> empty;                      // moves without input
        std::vector<std::pair<int32_t, int32_t>> moves;  // (byte set, target)
        int32_t accept = -1;                             // branch accepted here
    };

    // A literal as a chain of byte sets: its exact byte, or every byte that
    // folds to it, as the search tree compares.
    static int32_t AddLiteral(SPatternTree& tree, const std::string& text, bool ignoreCase)
    {
        SPatternNode chain;
        chain.kind = EPatternNode::Concat;
        for (const char c : text) {
            ByteSet set;
            for (int b = 0; b < 256; ++b) {
                const char byte = static_cast<char>(b);
                if (ignoreCase ? FoldUpper(byte) == c : byte == c) set.set(static_cast<std::size_t>(b));
            }
            chain.children.push_back(tree.AddSet(set));
        }
        return tree.Add(std::move(chain));
    }

    // Unwraps the groups around the outermost alternation ("\A((p1)|(p2))")
    // and makes each of its branches one alternative.
    void SplitAlternatives(const SPatternTree& tree, std::vector<int32_t>& branches)
    {
        std::vector<int32_t> around;
        int32_t root = tree.root;
        while (tree.nodes[root].kind == EPatternNode::Group) {
            around.push_back(tree.nodes[root].group);
            root = tree.nodes[root].children[0];
        }
        const std::vector<int32_t> split = tree.nodes[root].kind == EPatternNode::Alternation
                                               ? tree.nodes[root].children
                                               : std::vector<int32_t>{root};
        int32_t nextGroup = around.empty() ? 1 : around.back() + 1;
        for (const int32_t branch : split) {
            SAlternative alternative;
            alternative.surelyMatched = around;
            alternative.groupsBegin = nextGroup;
            for (int32_t at = branch; tree.nodes[at].kind == EPatternNode::Group;
                 at = tree.nodes[at].children[0])
                alternative.surelyMatched.push_back(tree.nodes[at].group);
            alternative.groupsEnd = LastGroupIn(tree, branch, nextGroup) ;
            nextGroup = alternative.groupsEnd;
            m_alternatives.push_back(std::move(alternative));
            branches.push_back(branch);
        }
    }

    // One past the highest capture number inside `node`; `from` when it has none.
    static int32_t LastGroupIn(const SPatternTree& tree, int32_t node, int32_t from)
    {
        int32_t end = from;
        std::vector<int32_t> pending{node};
        while (!pending.empty()) {
            const SPatternNode& n = tree.nodes[pending.back()];
            pending.pop_back();
            if (n.kind == EPatternNode::Group) end = std::max(end, n.groupsEnd);
            pending.insert(pending.end(), n.children.begin(), n.children.end());
        }
        return end;
    }

    int32_t NewState()
    {
        if (static_cast<int32_t>(m_thompson.size()) >= kMaxThompsonStates)
            throw CMV_PatternUnsupported("automaton too large");
        m_thompson.emplace_back();
        return static_cast<int32_t>(m_thompson.size()) - 1;
    }

    // Adds the states for `node` after state `from`; answers its exit state.
    // Recursion follows the tree, whose depth the parser bounds.
    int32_t Thompson(const SPatternTree& tree, int32_t node, int32_t from)
    {
        const SPatternNode& n = tree.nodes[node];
        switch (n.kind) {
        case EPatternNode::Set: {
            const int32_t to = NewState();
            m_thompson[from].moves.emplace_back(n.set, to);
            return to;
        }
        case EPatternNode::Concat:
            for (const int32_t child : n.children) from = Thompson(tree, child, from);
            return from;
        case EPatternNode::Alternation: {
            const int32_t exit = NewState();
            for (const int32_t child : n.children) {
                const int32_t entry = NewState();
                m_thompson[from].empty.push_back(entry);
                const int32_t out = Thompson(tree, child, entry);
                m_thompson[out].empty.push_back(exit);
            }
            return exit;
        }
        case EPatternNode::Group:
            return Thompson(tree, n.children[0], from);
        case EPatternNode::Empty:
            return from;
        case EPatternNode::Repeat: {
            for (int32_t i = 0; i < n.min; ++i) from = Thompson(tree, n.children[0], from);
            if (n.max == kUnbounded) {
                const int32_t loop = NewState();
                m_thompson[from].empty.push_back(loop);
                const int32_t out = Thompson(tree, n.children[0], loop);
                m_thompson[out].empty.push_back(loop);
                return loop;
            }
            std::vector<int32_t> exits;
            for (int32_t i = n.min; i < n.max; ++i) {
                exits.push_back(from);
                from = Thompson(tree, n.children[0], from);
            }
            const int32_t exit = NewState();
            for (const int32_t e : exits) m_thompson[e].empty.push_back(exit);
            m_thompson[from].empty.push_back(exit);
            return exit;
        }
        }
        return from;
    }

    // Branches 0..literals-1 are the literals, the rest the pattern's alternatives.
    void BuildThompson(const SPatternTree& tree, const std::vector<int32_t>& branches)
    {
        m_thompsonStart = NewState();
        for (std::size_t k = 0; k < branches.size(); ++k) {
            const int32_t entry = NewState();
            m_thompson[m_thompsonStart].empty.push_back(entry);
            const int32_t out = Thompson(tree, branches[k], entry);
            const int32_t accept = NewState();  // its own, so no branch shares an accept
            m_thompson[out].empty.push_back(accept);
            m_thompson[accept].accept = static_cast<int32_t>(k);
        }
    }

    // The states reachable without input, restricted to those that move or
    // accept, sorted: the identity of a deterministic state. `seen` holds a
    // stamp per state; `stamp` is new for every call.
    std::vector<int32_t> Closure(std::vector<int32_t> states, std::vector<uint32_t>& seen,
                                 uint32_t stamp) const
    {
        std::vector<int32_t> pending = states;
        for (const int32_t s : states) seen[s] = stamp;
        while (!pending.empty()) {
            const int32_t s = pending.back();
            pending.pop_back();
            for (const int32_t t : m_thompson[s].empty)
                if (seen[t] != stamp) {
                    seen[t] = stamp;
                    states.push_back(t);
                    pending.push_back(t);
                }
        }
        std::vector<int32_t> kept;
        for (const int32_t s : states)
            if (!m_thompson[s].moves.empty() || m_thompson[s].accept >= 0) kept.push_back(s);
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        return kept;
    }

    struct SStateSetHash {
        std::size_t operator()(const std::vector<int32_t>& set) const
        {
            std::size_t hash = 14695981039346656037ull;
            for (const int32_t s : set) hash = (hash ^ static_cast<uint32_t>(s)) * 1099511628211ull;
            return hash;
        }
    };

    void BuildDeterministic(const std::vector<ByteSet>& sets)
    {
        // Byte classes: bytes that every set treats alike.
        std::map<std::vector<bool>, int32_t> signatures;
        std::vector<int32_t> representative;
        for (int b = 0; b < 256; ++b) {
            std::vector<bool> signature(sets.size());
            for (std::size_t i = 0; i < sets.size(); ++i)
                signature[i] = sets[i].test(static_cast<std::size_t>(b));
            const auto inserted =
                signatures.emplace(signature, static_cast<int32_t>(representative.size()));
            if (inserted.second) representative.push_back(b);
            m_class[b] = static_cast<uint8_t>(inserted.first->second);
        }
        m_classCount = static_cast<int32_t>(representative.size());
        while ((1 << m_shift) < m_classCount) ++m_shift;
        const uint32_t stride = 1u << m_shift;
        // The classes each set holds.
        std::vector<std::vector<int32_t>> classesOf(sets.size());
        for (std::size_t i = 0; i < sets.size(); ++i)
            for (int32_t c = 0; c < m_classCount; ++c)
                if (sets[i].test(static_cast<std::size_t>(representative[c]))) classesOf[i].push_back(c);

        std::unordered_map<std::vector<int32_t>, uint32_t, SStateSetHash> known;
        std::vector<std::vector<int32_t>> states;
        const auto intern = [&](std::vector<int32_t> set) {
            const auto found = known.find(set);
            if (found != known.end()) return found->second;
            if (static_cast<int32_t>(states.size()) >= kMaxAutomatonStates)
                throw CMV_PatternUnsupported("automaton over the state limit");
            const auto id = static_cast<uint32_t>(states.size());
            known.emplace(set, id);
            states.push_back(std::move(set));
            return id;
        };
        std::vector<uint32_t> seen(m_thompson.size(), 0);
        uint32_t stamp = 0;
        intern({});  // the dead state
        const uint32_t start = intern(Closure({m_thompsonStart}, seen, ++stamp));
        std::vector<uint32_t> next;
        std::vector<int32_t> literal;
        std::vector<int32_t> pattern;
        std::vector<std::vector<int32_t>> reached(static_cast<std::size_t>(m_classCount));
        for (std::size_t i = 0; i < states.size(); ++i) {
            int32_t l = -1;
            int32_t a = -1;
            for (const int32_t s : states[i]) {
                const int32_t branch = m_thompson[s].accept;
                if (branch < 0) continue;
                if (branch < m_literalCount)
                    l = std::max(l, branch);
                else if (a < 0 || branch - m_literalCount < a)
                    a = branch - m_literalCount;
            }
            literal.push_back(l);
            pattern.push_back(a);
            next.resize((i + 1) * stride, 0);
            if (i == 0) continue;
            for (auto& targets : reached) targets.clear();
            for (const int32_t s : states[i])
                for (const auto& [set, target] : m_thompson[s].moves)
                    for (const int32_t c : classesOf[set]) reached[c].push_back(target);
            for (int32_t c = 0; c < m_classCount; ++c) {
                // `states` may grow here; it is indexed again after interning.
                const uint32_t to = reached[c].empty() ? 0 : intern(Closure(reached[c], seen, ++stamp));
                next[i * stride + c] = to * stride;
            }
        }
        // Renumber: dead, then the states that accept nothing, then those
        // where only the pattern accepts, then those where a literal does;
        // among the accepting ones of each kind, those that lead nowhere
        // (every byte goes to the dead state) come last.
        const std::size_t count = states.size();
        const auto leadsNowhere = [&](std::size_t i) {
            for (int32_t c = 0; c < m_classCount; ++c)
                if (next[i * stride + static_cast<uint32_t>(c)] != 0) return false;
            return true;
        };
        std::vector<uint32_t> order{0};
        const auto place = [&](auto&& wanted) {
            for (std::size_t i = 1; i < count; ++i)
                if (wanted(i)) order.push_back(static_cast<uint32_t>(i));
            return static_cast<uint32_t>(order.size());
        };
        const uint32_t firstAccept =
            place([&](std::size_t i) { return literal[i] < 0 && pattern[i] < 0; });
        const uint32_t firstFinalPattern = place(
            [&](std::size_t i) { return literal[i] < 0 && pattern[i] >= 0 && !leadsNowhere(i); });
        const uint32_t firstLiteralAccept = place(
            [&](std::size_t i) { return literal[i] < 0 && pattern[i] >= 0 && leadsNowhere(i); });
        const uint32_t firstFinalLiteral =
            place([&](std::size_t i) { return literal[i] >= 0 && !leadsNowhere(i); });
        place([&](std::size_t i) { return literal[i] >= 0 && leadsNowhere(i); });
        std::vector<uint32_t> rank(count);
        for (std::size_t i = 0; i < count; ++i) rank[order[i]] = static_cast<uint32_t>(i);
        m_next.assign(count * stride, 0);
        m_accept.assign(count, SAccept());
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t to = rank[i];
            for (uint32_t c = 0; c < stride; ++c)
                m_next[to * stride + c] = rank[next[i * stride + c] / stride] * stride;
            m_accept[to] = SAccept{literal[i], pattern[i]};
        }
        m_firstAccept = firstAccept * stride;
        m_firstFinalPattern = firstFinalPattern * stride;
        m_firstLiteralAccept = firstLiteralAccept * stride;
        m_firstFinalLiteral = firstFinalLiteral * stride;
        m_stride = stride;
        m_silentRange = m_firstAccept - stride;
        m_start = rank[start] * stride;
        // Only a pattern can match the empty text (literals are never empty).
        m_startAlternative = pattern[start];
        BuildStays(count, stride);
        for (int b = 0; b < 256; ++b)
            m_startsMatch[b] = m_next[m_start + m_class[b]] != 0 ? 1 : 0;
        // Half the table, so more of it stays in the cache, where every
        // premultiplied state fits in 16 bits.
        if (count * stride <= 0x10000u) {
            m_next16.assign(m_next.begin(), m_next.end());
            m_narrow = true;
            m_next.clear();
            m_next.shrink_to_fit();
        }
    }

    // For silent states (live, accepting nothing) that keep themselves on
    // many bytes: which bytes keep them. At most `kMaxStayTables` of them.
    // Only silent ones: a run through an accepting state (the digits of a
    // number) is short, and leaving it costs more than the loads it saves.
    void BuildStays(std::size_t count, uint32_t stride)
    {
        m_stays.assign(count, nullptr);
        std::vector<uint32_t> owners;
        const uint32_t firstAccept = m_firstAccept / stride;
        for (uint32_t state = 1; state < firstAccept && owners.size() < kMaxStayTables; ++state) {
            std::array<uint8_t, 256> stays{};
            int32_t kept = 0;
            for (int b = 0; b < 256; ++b)
                if (m_next[state * stride + m_class[b]] == state * stride) {
                    stays[static_cast<std::size_t>(b)] = 1;
                    ++kept;
                }
            if (kept < kMinStayBytes) continue;
            m_stayTables.push_back(stays);
            owners.push_back(state);
        }
        // Pointers only once the tables have stopped moving.
        for (std::size_t i = 0; i < owners.size(); ++i) m_stays[owners[i]] = m_stayTables[i].data();
    }
    static constexpr int32_t kMinStayBytes = 16;
    static constexpr std::size_t kMaxStayTables = 64;

    std::vector<SThompsonState> m_thompson;  // only while building
    int32_t m_thompsonStart = 0;

    uint8_t m_class[256] = {};           // byte -> class
    uint8_t m_startsMatch[256] = {};     // byte -> a match may begin with it
    int32_t m_classCount = 0;
    int32_t m_shift = 0;                 // stride = 1 << m_shift
    std::vector<uint32_t> m_next;        // [state + class] -> premultiplied state; 0 dead
    std::vector<std::array<uint8_t, 256>> m_stayTables;  // see BuildStays
    std::vector<const uint8_t*> m_stays;  // per state: its stay table, or null
    std::vector<uint16_t> m_next16;      // the same in 16 bits where it fits; then m_next is empty
    bool m_narrow = false;               // m_next16 holds the transitions
    // What a state accepts; both of one state are read together.
    struct SAccept {
        int32_t literal = -1;      // the literal, -1 none
        int32_t alternative = -1;  // the first pattern alternative, -1 none
    };
    std::vector<SAccept> m_accept;       // per state
    std::vector<uint8_t> m_literalEndsInWord;  // per literal: its last byte is a word character
    int32_t m_literalCount = 0;
    std::vector<SAlternative> m_alternatives;
    int32_t m_groups = 0;                // capture groups of the pattern
    uint32_t m_start = 0;                // premultiplied
    uint32_t m_firstAccept = 0;          // premultiplied: states from here on accept
    uint32_t m_firstLiteralAccept = 0;   // premultiplied: states from here on accept a literal
    // Premultiplied: the accepting states in [m_firstFinalPattern,
    // m_firstLiteralAccept) and from m_firstFinalLiteral on lead nowhere, so
    // a scan ends there without reading another byte.
    uint32_t m_firstFinalPattern = 0;
    uint32_t m_firstFinalLiteral = 0;
    uint32_t m_stride = 1;               // 1 << m_shift
    uint32_t m_silentRange = 0;          // m_firstAccept - m_stride: see ScanWith
    int32_t m_startAlternative = -1;     // alternative that accepts the empty text, -1 none
};

}  // namespace morva
