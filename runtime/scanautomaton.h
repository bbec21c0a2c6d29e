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
// Assertions ("\z", "\>", "\b", "$" at an alternative's end; "\<", "\b",
// and in an anchored pattern "^" and "\A", at its start) are read where the
// bytes around the match decide them: an alternative whose end asks
// something of the next byte accepts only before the bytes (or the end of
// input) that satisfy it; one whose start asks something of the byte before
// is left out of the start state that follows a byte which does not.
// Invariants: state 0 is dead; state numbers are premultiplied by the class
// stride; states from `m_firstAccept` on accept something, so the scan loop
// tests acceptance with one comparison; those from `m_firstLiteralAccept` on
// accept a literal or accept the pattern before some next bytes only (their
// row in `m_resolve` tells which, see kConditional); at most one literal accepts in a state;
// accepting states that lead nowhere come last among those of their kind,
// so the scan stops in them without reading the next byte. The transitions
// are held in 16 bits where every premultiplied state fits.
// Speed: the scan costs one table load per byte, and a byte that leads to a
// live state accepting nothing one comparison; a silent state that keeps
// itself on many bytes (the inside of a string) is passed through by a
// byte table, whose tests do not wait for each other.
// Ownership: built automatons are immutable and shared (`Obtain`): identical
// inputs give one automaton, held by every scanner that uses it. The
// engine's own readers' automatons are restored from images made when the
// engine was built (prebuiltautomatons.h), which spares every process
// their construction and the probing of their atoms.
// Not a substitute for Boost's meaning: sub-matches, every pattern that
// `CMV_PatternParser` refuses and every assertion not read as above stay
// with Boost; over `kMaxAutomatonStates` states the caller keeps Boost as
// well (runtime/README.md lists what falls back).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
        // Reserved whole (a count takes at most 20 digits): a source of many
        // literals would otherwise grow the key once per literal.
        std::size_t size = 20 + 2 + 20 + 1 + pattern.size();
        for (const std::string& text : literals) size += 20 + 1 + text.size();
        std::string key;
        key.reserve(size);
        key += std::to_string(flags);
        key += literalsIgnoreCase ? 'i' : 'e';
        key += searched ? 's' : 'a';
        key += std::to_string(pattern.size());
        key += ':';
        key += pattern;
        for (const std::string& text : literals) {
            key += std::to_string(text.size());
            key += ':';
            key += text;
        }
        return key;
    }
};

class CMV_ScanAutomaton {
public:
    // One pattern alternative: the outermost alternation's branch, and the
    // capture groups that surely took part when it matched.
    struct SAlternative {
        int32_t groupsBegin = 0;  // capture numbers of the branch: [groupsBegin, groupsEnd)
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

    // The shared automaton for `source`, made on first request: restored
    // from the images made when the engine was built (prebuiltautomatons.h)
    // where one is there for it, built otherwise; null when the pattern uses
    // what the automaton does not model or needs too many states.
    // `fromImage`, when given, tells whether the answer came from an image:
    // the build wrote images only for patterns whose groups Boost numbers
    // as the automaton does, so a caller need not compile the pattern to
    // compare them.
    static std::shared_ptr<const CMV_ScanAutomaton> Obtain(const SAutomatonSource& source,
                                                           bool* fromImage = nullptr);

    // Called by every `Obtain` from now on (an empty function: no longer)
    // with the source and whether its automaton, or its refusal, came from
    // an image; for the image generator and the tests that check its tables.
    using ObtainObserver = std::function<void(const SAutomatonSource&, bool fromImage)>;
    static void Observe(ObtainObserver observer);

    // The built automaton as words, which `FromImage` restores to an
    // automaton that scans alike; the image of the same source and build is
    // the same.
    std::vector<uint32_t> Image() const;
    // Null for words that are no whole image.
    static std::shared_ptr<const CMV_ScanAutomaton> FromImage(const uint32_t* words,
                                                              std::size_t count);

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
        m_conditions.assign(branches.size(), SCondition());
        if (!source.pattern.empty()) {
            CMV_PatternParser(source.pattern, probe, tree).Parse();
            // A searched pattern that begins with \A matches only where the
            // search begins; Boost keeps it.
            if (tree.anchored == source.searched)
                throw CMV_PatternUnsupported(source.searched ? "searched pattern anchored by \\A"
                                                             : "pattern not anchored by \\A");
            SplitAlternatives(tree, branches);
            m_groups = tree.groups;
            const ByteSet word = probe.Probe("\\w");
            for (std::size_t b = 0; b < 256; ++b) m_word[b] = word.test(b) ? 1 : 0;
            for (std::size_t k = m_conditions.size(); k < branches.size(); ++k)
                m_conditions.push_back(
                    BranchCondition(tree, branches[k], word, probe, source.searched));
        }
        std::vector<ByteSet> sets = tree.sets;
        for (const SCondition& condition : m_conditions)
            if (condition.onNext) sets.push_back(condition.next);
        BuildThompson(tree, branches);
        BuildDeterministic(sets);
        m_thompson.clear();
        m_thompson.shrink_to_fit();
        m_conditions.clear();
    }

    // The longest literal (passing the whole-word test when `wholeWord`) and
    // the longest pattern match at `p`. Inlined where it is called, so that
    // the result stays in registers and the set-up below folds into the caller.
    [[gnu::always_inline]] void Scan(const char* p, const char* end, bool wholeWord,
                                     SResult& result) const
    {
        if (m_narrow)
            ScanWith<uint16_t, false>(m_next16.data(), p, end, wholeWord, result);
        else
            ScanOther(p, end, wholeWord, result);
    }

    // The literal that byte `b` alone makes at a scan's start where nothing
    // longer can follow (a punctuation token, say): its index, which `Scan`
    // would answer with length 1, a pattern match of that byte losing to
    // it; -1 when the byte leads on or elsewhere, when the answer would
    // depend on the next byte, or for 32-bit transitions.
    int32_t OneByteLiteral(uint8_t b, bool wholeWord) const
    {
        if (!m_narrow) return -1;
        const uint32_t state = m_next16[m_start + m_class[b]];
        if (state < m_firstFinalLiteral) return -1;
        const int32_t literal = m_accept[state >> m_shift].literal;
        if (literal < 0 || (wholeWord && m_literalEndsInWord[literal])) return -1;
        return literal;
    }

    // Whether `Scan` at a byte `b` (not at the input's end) surely finds
    // nothing: no literal and no pattern match begins with it, and the
    // pattern has no empty match there.
    bool FindsNothingAt(uint8_t b) const { return m_startAlternative < 0 && !m_startsMatch[b]; }

    // Length of the longest match at `p` of anything the automaton holds; -1 for none.
    int32_t Longest(const char* p, const char* end) const
    {
        return !m_next16.empty() ? LongestWith(m_next16.data(), m_start, p, end)
                                 : LongestWith(m_next.data(), m_start, p, end);
    }

    // `Longest` for a searched pattern: the longest match at `at` of a
    // search that began at `from`.
    int32_t LongestAt(const char* from, const char* at, const char* end) const
    {
        const uint32_t start = StartFor(from, at);
        return !m_next16.empty() ? LongestWith(m_next16.data(), start, at, end)
                                 : LongestWith(m_next.data(), start, at, end);
    }

    // Where the first match in [p, end] begins (a match of any length, the
    // empty one included), or null: the first place where Boost's search
    // from `p` finds one. Bytes no match begins with are passed by a table test.
    const char* FindFirst(const char* p, const char* end) const
    {
        if (m_startAlternative >= 0) return p;
        const char* const from = p;
        for (; p != end; ++p) {
            if (!m_startsMatch[static_cast<uint8_t>(*p)]) continue;
            if (m_startAlternative <= kConditional && StartAlternative(p, end) >= 0) return p;
            const uint32_t start = StartFor(from, p);
            if (!m_next16.empty() ? MatchesAt(m_next16.data(), start, p, end)
                                  : MatchesAt(m_next.data(), start, p, end))
                return p;
        }
        return m_startAlternative <= kConditional && StartAlternative(end, end) >= 0 ? end
                                                                                     : nullptr;
    }

    const std::vector<SAlternative>& Alternatives() const { return m_alternatives; }
    int32_t Groups() const { return m_groups; }
    int32_t States() const { return static_cast<int32_t>(m_accept.size()); }
    int32_t Classes() const { return m_classCount; }

private:
    CMV_ScanAutomaton() = default;  // for FromImage

    // An `SAccept::alternative` from here down: what the pattern accepts
    // depends on the next byte; the state's row in `m_resolve` begins at
    // kConditional - alternative.
    static constexpr int32_t kConditional = -2;

    // What a state accepts; both of one state are read together.
    struct SAccept {
        int32_t literal = -1;      // the literal, -1 none
        int32_t alternative = -1;  // the first pattern alternative, -1 none; see kConditional
    };

    // What a pattern alternative's assertions ask of the bytes around its match.
    struct SCondition {
        bool onNext = false;  // it accepts only before a byte of `next`, or at the end when `atEnd`
        ByteSet next;
        bool atEnd = true;
        // A byte before the match (none at the search's start counts as a
        // non-word byte) must be a word byte (1), must not be one (-1), or
        // is free (0).
        int8_t wordBefore = 0;
    };

    // `Scan` over 32-bit transitions (large automatons), or where a pattern
    // alternative's acceptance depends on the next byte: called, so that
    // the common way stays as small as it is.
    [[gnu::noinline]] void ScanOther(const char* p, const char* end, bool wholeWord,
                                     SResult& result) const
    {
        if (!m_next16.empty())
            ScanWith<uint16_t, true>(m_next16.data(), p, end, wholeWord, result);
        else
            ScanWith<uint32_t, true>(m_next.data(), p, end, wholeWord, result);
    }

    // The scan loop over a transition table of `T` (premultiplied states).
    // A byte that leads to a live state accepting nothing costs one table
    // load and one comparison: such states lie in [stride, firstAccept), and
    // the dead state 0 falls outside that range when the stride is
    // subtracted without sign. `kConditions`: some states accept the pattern
    // before some next bytes only (see kConditional).
    template <class T, bool kConditions>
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
        // The bounds that only accepting states are compared with are read
        // from the automaton where they are needed: kept in registers, they
        // would push the loop's own values out to the stack.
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
            if (state < m_firstLiteralAccept) {
                patternState = state;
                patternEnd = p;
                if (state >= m_firstFinalPattern) break;
                continue;
            }
            // States where a literal accepts, or where what the pattern
            // accepts depends on the byte that follows.
            const SAccept& accept = m_accept[state >> m_shift];
            const int32_t l = accept.literal;
            if ((!kConditions || l >= 0) &&
                (!wholeWord || !m_literalEndsInWord[l] || p == end || !IsWordChar(*p))) {
                literal = l;
                literalEnd = p;
            }
            const int32_t a = accept.alternative;
            if (a >= 0 || (kConditions && a <= kConditional && Resolve(a, p, end) >= 0)) {
                patternState = state;
                patternEnd = p;
            }
            if (state >= m_firstFinalLiteral) break;
        }
        result.literal = literal;
        result.literalLength = literalEnd ? static_cast<int32_t>(literalEnd - begin) : -1;
        if (patternEnd) {
            const int32_t a = m_accept[patternState >> m_shift].alternative;
            result.alternative = kConditions && a <= kConditional ? Resolve(a, patternEnd, end) : a;
            result.patternLength = static_cast<int32_t>(patternEnd - begin);
        } else {
            // Only the empty match at the start, if the pattern has one.
            const int32_t alternative =
                kConditions ? StartAlternative(begin, end) : m_startAlternative;
            result.alternative = alternative;
            result.patternLength = alternative >= 0 ? 0 : -1;
        }
    }

    // The alternative that accepts before `p` in a state whose acceptance
    // depends on the next byte (`conditional`: its SAccept::alternative);
    // -1 for none.
    [[gnu::noinline]] int32_t Resolve(int32_t conditional, const char* p, const char* end) const
    {
        const int32_t column = p == end ? m_classCount : m_class[static_cast<uint8_t>(*p)];
        // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): a small non-negative index
        return m_resolve[static_cast<std::size_t>(kConditional - conditional + column)];
    }

    // The alternative that matches the empty text at `p`; -1 for none.
    int32_t StartAlternative(const char* p, const char* end) const
    {
        const int32_t a = m_startAlternative;
        return a <= kConditional ? Resolve(a, p, end) : a;
    }

    // Whether anything the automaton holds accepts in `state` before `p`.
    bool Accepts(uint32_t state, const char* p, const char* end) const
    {
        if (state < m_firstAccept) return false;
        if (state < m_firstLiteralAccept) return true;
        const SAccept& accept = m_accept[state >> m_shift];
        return accept.literal >= 0 || accept.alternative >= 0 ||
               (accept.alternative <= kConditional && Resolve(accept.alternative, p, end) >= 0);
    }

    // The start state for a match at `at` of a search that began at
    // `from`: a pattern alternative that begins with a word assertion
    // starts only where the byte before allows it.
    uint32_t StartFor(const char* from, const char* at) const
    {
        if (at == from || !m_word[static_cast<uint8_t>(at[-1])]) return m_start;
        return m_startAfterWord;
    }

    template <class T>
    int32_t LongestWith(const T* next, uint32_t state, const char* p, const char* end) const
    {
        const char* const begin = p;
        const char* last = StartAlternative(p, end) >= 0 ? p : nullptr;
        const uint8_t* const classOf = m_class;
        const uint32_t stride = 1u << m_shift;
        const uint32_t silentRange = m_firstAccept - stride;
        while (p != end) {
            state = next[state + classOf[static_cast<uint8_t>(*p)]];
            ++p;
            if (state - stride < silentRange) continue;
            if (state == 0) break;
            if (state >= m_firstLiteralAccept && !Accepts(state, p, end)) continue;
            last = p;
        }
        return last ? static_cast<int32_t>(last - begin) : -1;
    }

    // Whether a non-empty match begins at `p`: up to the first accepting state.
    template <class T>
    bool MatchesAt(const T* next, uint32_t state, const char* p, const char* end) const
    {
        while (p != end) {
            state = next[state + m_class[static_cast<uint8_t>(*p)]];
            ++p;
            if (state == 0) return false;
            if (Accepts(state, p, end)) return true;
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
            if (!ignoreCase) {
                set.set(static_cast<unsigned char>(c));
            } else {
                for (int b = 0; b < 256; ++b)
                    if (FoldUpper(static_cast<char>(b)) == c) set.set(static_cast<std::size_t>(b));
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
            alternative.groupsEnd = LastGroupIn(tree, branch, nextGroup);
            nextGroup = alternative.groupsEnd;
            m_alternatives.push_back(std::move(alternative));
            branches.push_back(branch);
        }
    }

    // One past the highest capture number inside `node`; `from` when it has none.
    // A node and a fallback, as said above.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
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

    // Whether `node` can match the empty text; its possible first and last
    // bytes. Recursion follows the tree, whose depth the parser bounds.
    static bool Nullable(const SPatternTree& tree, int32_t node)
    {
        const SPatternNode& n = tree.nodes[node];
        switch (n.kind) {
        case EPatternNode::Set:
            return false;
        case EPatternNode::Concat:
            return std::all_of(n.children.begin(), n.children.end(),
                               [&](int32_t child) { return Nullable(tree, child); });
        case EPatternNode::Alternation:
            return std::any_of(n.children.begin(), n.children.end(),
                               [&](int32_t child) { return Nullable(tree, child); });
        case EPatternNode::Repeat:
            return n.min == 0 || Nullable(tree, n.children[0]);
        case EPatternNode::Group:
            return Nullable(tree, n.children[0]);
        case EPatternNode::Empty:
        case EPatternNode::Assert:
            return true;
        }
        return true;
    }
    static ByteSet Edge(const SPatternTree& tree, int32_t node, bool first)
    {
        const SPatternNode& n = tree.nodes[node];
        ByteSet set;
        switch (n.kind) {
        case EPatternNode::Set:
            return tree.sets[n.set];
        case EPatternNode::Concat: {
            const std::size_t count = n.children.size();
            for (std::size_t i = 0; i < count; ++i) {
                const int32_t child = n.children[first ? i : count - 1 - i];
                set |= Edge(tree, child, first);
                if (!Nullable(tree, child)) break;
            }
            return set;
        }
        case EPatternNode::Alternation:
            for (const int32_t child : n.children) set |= Edge(tree, child, first);
            return set;
        case EPatternNode::Repeat:
        case EPatternNode::Group:
            return Edge(tree, n.children[0], first);
        case EPatternNode::Empty:
        case EPatternNode::Assert:
            return set;
        }
        return set;
    }

    // Takes the assertions off the start (`first`) or the end of `node`
    // into `found`, leaving the empty text in their place; answers whether
    // nothing but the empty text is left of `node`.
    static bool PeelAssertions(SPatternTree& tree, int32_t node, bool first,
                               std::vector<EAssertion>& found)
    {
        SPatternNode& n = tree.nodes[node];
        switch (n.kind) {
        case EPatternNode::Assert:
            found.push_back(n.assertion);
            n.kind = EPatternNode::Empty;
            return true;
        case EPatternNode::Empty:
            return true;
        case EPatternNode::Group:
            return PeelAssertions(tree, n.children[0], first, found);
        case EPatternNode::Concat: {
            const std::vector<int32_t> children = n.children;
            const std::size_t count = children.size();
            for (std::size_t i = 0; i < count; ++i)
                if (!PeelAssertions(tree, children[first ? i : count - 1 - i], first, found))
                    return false;
            return true;
        }
        default:
            return false;
        }
    }

    static bool HoldsAssertion(const SPatternTree& tree, int32_t node)
    {
        const SPatternNode& n = tree.nodes[node];
        if (n.kind == EPatternNode::Assert) return true;
        return std::any_of(n.children.begin(), n.children.end(),
                           [&](int32_t child) { return HoldsAssertion(tree, child); });
    }

    // What the assertions of one pattern alternative ask. Only assertions
    // at its start or end are read, and only where their meaning in Boost
    // can be decided from the byte before the match's start (none, for an
    // anchored pattern) and the byte after its end; the alternative's own
    // first or last bytes must then all be word bytes (or, for "$", none
    // a carriage return). Any other assertion leaves the part with Boost.
    static SCondition BranchCondition(SPatternTree& tree, int32_t branch, const ByteSet& word,
                                      CMV_AtomProbe& probe, bool searched)
    {
        std::vector<EAssertion> atEnd;
        std::vector<EAssertion> atStart;
        const bool empty = PeelAssertions(tree, branch, /*first=*/false, atEnd);
        if (!empty) PeelAssertions(tree, branch, /*first=*/true, atStart);
        if (HoldsAssertion(tree, branch))
            throw CMV_PatternUnsupported("assertion inside a pattern alternative");
        const bool nullable = Nullable(tree, branch);
        const auto wordOnly = [&](bool first) {
            if (nullable) return false;
            const ByteSet edge = Edge(tree, branch, first);
            return (edge & ~word).none();
        };
        SCondition condition;
        for (const EAssertion assertion : atEnd) {
            ByteSet next;
            bool atInputEnd = true;
            switch (assertion) {
            case EAssertion::BufferEnd:
                break;
            case EAssertion::WordEnd:
            case EAssertion::WordBoundary:
                if (!wordOnly(false))
                    throw CMV_PatternUnsupported("word assertion after non-word bytes");
                next = ~word;
                break;
            case EAssertion::LineEnd:
                if (nullable || Edge(tree, branch, false).test(static_cast<uint8_t>('\r')))
                    throw CMV_PatternUnsupported("\"$\" after a carriage return");
                next = probe.LineEnds();
                break;
            default:
                throw CMV_PatternUnsupported("assertion at the end of an alternative");
            }
            if (!condition.onNext) condition.next.set();
            condition.onNext = true;
            condition.next &= next;
            condition.atEnd = condition.atEnd && atInputEnd;
        }
        for (const EAssertion assertion : atStart) {
            switch (assertion) {
            case EAssertion::BufferStart:
            case EAssertion::LineStart:
                // Where an anchored pattern is tried, Boost sees the start of its input.
                if (searched)
                    throw CMV_PatternUnsupported("line or input start in a searched pattern");
                break;
            case EAssertion::WordStart:
            case EAssertion::WordBoundary:
                if (!wordOnly(true))
                    throw CMV_PatternUnsupported("word assertion before non-word bytes");
                if (searched) condition.wordBefore = -1;
                break;
            default:
                throw CMV_PatternUnsupported("assertion at the start of an alternative");
            }
        }
        return condition;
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
    // A node and its first state, named at each call.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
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
        case EPatternNode::Assert:
            throw CMV_PatternUnsupported("assertion");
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

    // Branches 0..literals-1 are the literals, the rest the pattern's
    // alternatives. Two starts: after no byte or a non-word byte, and after
    // a word byte.
    void BuildThompson(const SPatternTree& tree, const std::vector<int32_t>& branches)
    {
        m_thompsonStart = NewState();
        m_thompsonStartAfterWord = NewState();
        for (std::size_t k = 0; k < branches.size(); ++k) {
            const int32_t entry = NewState();
            if (m_conditions[k].wordBefore <= 0) m_thompson[m_thompsonStart].empty.push_back(entry);
            if (m_conditions[k].wordBefore >= 0)
                m_thompson[m_thompsonStartAfterWord].empty.push_back(entry);
            const int32_t out = Thompson(tree, branches[k], entry);
            const int32_t accept = NewState();  // its own, so no branch shares an accept
            m_thompson[out].empty.push_back(accept);
            m_thompson[accept].accept = static_cast<int32_t>(k);
        }
    }

    // The states reachable without input from `from`, restricted to those
    // that move or accept, sorted: the identity of a deterministic state.
    // Written into `kept`; `pending` is scratch. `seen` holds a stamp per
    // state; `stamp` is new for every call. The buffers are the caller's, so
    // that the many closures of one build allocate nothing once warm.
    void Closure(const std::vector<int32_t>& from, std::vector<uint32_t>& seen, uint32_t stamp,
                 std::vector<int32_t>& pending, std::vector<int32_t>& kept) const
    {
        pending.clear();
        kept.clear();
        const auto reach = [&](int32_t s) {
            if (seen[s] == stamp) return;
            seen[s] = stamp;
            pending.push_back(s);
            if (!m_thompson[s].moves.empty() || m_thompson[s].accept >= 0) kept.push_back(s);
        };
        for (const int32_t s : from) reach(s);
        while (!pending.empty()) {
            const int32_t s = pending.back();
            pending.pop_back();
            for (const int32_t t : m_thompson[s].empty) reach(t);
        }
        std::sort(kept.begin(), kept.end());
    }

    // Sets of Thompson states (or lists of move targets) numbered by content
    // in the order first added, their items kept one after another in one
    // pool and found by an open-addressed table of numbers: a build interns
    // hundreds of them, and a node and a vector apiece made most of its cost.
    class CSetTable {
    public:
        uint32_t Count() const { return static_cast<uint32_t>(m_begins.size()) - 1; }
        const int32_t* Begin(uint32_t id) const { return m_pool.data() + m_begins[id]; }
        const int32_t* End(uint32_t id) const { return m_pool.data() + m_begins[id + 1]; }

        // The number of the set [begin, end), given the next number when it is
        // new (`added` tells which); the items may not lie in the pool.
        uint32_t Intern(const int32_t* begin, const int32_t* end, bool& added)
        {
            if ((std::size_t{Count()} + 1) * 2 > m_slots.size()) Widen();
            const std::size_t mask = m_slots.size() - 1;
            for (std::size_t slot = Hash(begin, end) & mask;; slot = (slot + 1) & mask) {
                const uint32_t held = m_slots[slot];
                if (held == 0) {
                    const uint32_t id = Count();
                    m_pool.insert(m_pool.end(), begin, end);
                    m_begins.push_back(static_cast<uint32_t>(m_pool.size()));
                    m_slots[slot] = id + 1;
                    added = true;
                    return id;
                }
                if (std::equal(begin, end, Begin(held - 1), End(held - 1))) {
                    added = false;
                    return held - 1;
                }
            }
        }

    private:
        static std::size_t Hash(const int32_t* begin, const int32_t* end)
        {
            std::size_t hash = 14695981039346656037ULL;
            for (const int32_t* s = begin; s != end; ++s)
                hash = (hash ^ static_cast<uint32_t>(*s)) * 1099511628211ULL;
            return hash ^ (hash >> 29);
        }

        void Widen()
        {
            std::vector<uint32_t> slots(std::max<std::size_t>(64, m_slots.size() * 2), 0);
            const std::size_t mask = slots.size() - 1;
            for (uint32_t id = 0; id < Count(); ++id) {
                std::size_t slot = Hash(Begin(id), End(id)) & mask;
                while (slots[slot] != 0) slot = (slot + 1) & mask;
                slots[slot] = id + 1;
            }
            m_slots = std::move(slots);
        }

        std::vector<int32_t> m_pool;        // the items of every set, in number order
        std::vector<uint32_t> m_begins{0};  // set n is [m_begins[n], m_begins[n + 1])
        std::vector<uint32_t> m_slots;      // number + 1, or 0 for a free slot
    };

    void BuildDeterministic(const std::vector<ByteSet>& sets)
    {
        // Byte classes: bytes that every set treats alike, numbered in the
        // order of their first byte. Each set splits every class so far that
        // it cuts in two, a word of bytes at a time.
        std::vector<ByteSet> members{ByteSet().set()};
        for (const ByteSet& set : sets) {
            const std::size_t count = members.size();
            for (std::size_t k = 0; k < count; ++k) {
                ByteSet inside = members[k] & set;
                if (inside.none() || inside == members[k]) continue;
                members[k] &= ~set;
                members.push_back(inside);
            }
        }
        std::array<int32_t, 256> member{};
        for (std::size_t k = 0; k < members.size(); ++k)
            for (std::size_t b = members[k]._Find_first(); b < 256; b = members[k]._Find_next(b))
                member[b] = static_cast<int32_t>(k);
        std::array<int32_t, 256> classOf{};
        std::vector<int32_t> numbered(members.size(), -1);
        int32_t classCount = 0;
        for (std::size_t b = 0; b < 256; ++b) {
            int32_t& number = numbered[static_cast<std::size_t>(member[b])];
            if (number < 0) number = classCount++;
            classOf[b] = number;
        }
        std::vector<int32_t> representative(static_cast<std::size_t>(classCount), -1);
        for (int b = 0; b < 256; ++b) {
            const int32_t c = classOf[static_cast<std::size_t>(b)];
            if (representative[static_cast<std::size_t>(c)] < 0)
                representative[static_cast<std::size_t>(c)] = b;
            m_class[b] = static_cast<uint8_t>(c);
        }
        m_classCount = classCount;
        while ((1 << m_shift) < m_classCount) ++m_shift;
        const uint32_t stride = 1u << m_shift;
        // The classes each set holds, set after set: set i's are
        // [classesBegin[i], classesBegin[i + 1]).
        std::vector<int32_t> classes;
        std::vector<uint32_t> classesBegin{0};
        for (const ByteSet& set : sets) {
            for (int32_t c = 0; c < m_classCount; ++c)
                if (set.test(static_cast<std::size_t>(representative[c]))) classes.push_back(c);
            classesBegin.push_back(static_cast<uint32_t>(classes.size()));
        }

        // A deterministic state is the closure its number stands for.
        CSetTable states;
        const auto intern = [&](const std::vector<int32_t>& set) {
            bool added = false;
            const uint32_t id = states.Intern(set.data(), set.data() + set.size(), added);
            if (added && static_cast<int32_t>(states.Count()) > kMaxAutomatonStates)
                throw CMV_PatternUnsupported("automaton over the state limit");
            return id;
        };
        std::vector<uint32_t> seen(m_thompson.size(), 0);
        uint32_t stamp = 0;
        std::vector<int32_t> pending;
        std::vector<int32_t> closure;
        // The state that a list of move targets leads to, by that list: the
        // classes of a wide set (most bytes of a negated one) all take the
        // same moves, and their closure is worked out once.
        CSetTable byTargets;
        std::vector<uint32_t> stateOfTargets;  // per list of targets
        std::vector<int32_t> targets;
        const auto follow = [&](const int32_t* begin, const int32_t* end) {
            bool added = false;
            const uint32_t list = byTargets.Intern(begin, end, added);
            if (!added) return stateOfTargets[list];
            targets.assign(begin, end);
            Closure(targets, seen, ++stamp, pending, closure);
            const uint32_t id = intern(closure);
            stateOfTargets.push_back(id);
            return id;
        };
        intern({});  // the dead state
        const int32_t starts[] = {m_thompsonStart, m_thompsonStartAfterWord};
        const uint32_t start = follow(starts, starts + 1);
        const uint32_t startAfterWord = follow(starts + 1, starts + 2);
        std::vector<uint32_t> next;
        std::vector<int32_t> literal;
        std::vector<int32_t> pattern;
        std::vector<int32_t> conditional;  // alternatives that accept before some bytes only
        // The move targets of one state per class, class after class: class
        // c's are [reachedBegin[c], reachedBegin[c + 1]), in the order of the
        // state's items and their moves.
        std::vector<int32_t> reached;
        std::vector<uint32_t> reachedBegin(static_cast<std::size_t>(m_classCount) + 1);
        const auto resolveColumns = static_cast<std::size_t>(m_classCount) + 1;
        for (uint32_t i = 0; i < states.Count(); ++i) {
            int32_t l = -1;
            int32_t a = -1;
            conditional.clear();
            for (const int32_t* s = states.Begin(i); s != states.End(i); ++s) {
                const int32_t branch = m_thompson[*s].accept;
                if (branch < 0) continue;
                if (branch < m_literalCount)
                    l = std::max(l, branch);
                else if (m_conditions[static_cast<std::size_t>(branch)].onNext)
                    conditional.push_back(branch - m_literalCount);
                else if (a < 0 || branch - m_literalCount < a)
                    a = branch - m_literalCount;
            }
            if (std::any_of(conditional.begin(), conditional.end(),
                            [&](int32_t c) { return a < 0 || c < a; })) {
                // The first alternative that accepts before each class of
                // bytes, and at the end of the input.
                const auto row = static_cast<int32_t>(m_resolve.size());
                for (std::size_t column = 0; column < resolveColumns; ++column) {
                    int32_t first = a;
                    for (const int32_t c : conditional) {
                        const SCondition& condition =
                            // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): small index
                            m_conditions[static_cast<std::size_t>(c + m_literalCount)];
                        const bool holds = column == resolveColumns - 1
                                               ? condition.atEnd
                                               : condition.next.test(static_cast<std::size_t>(
                                                     representative[column]));
                        if (holds && (first < 0 || c < first)) first = c;
                    }
                    m_resolve.push_back(first);
                }
                a = kConditional - row;
            }
            literal.push_back(l);
            pattern.push_back(a);
            next.resize(static_cast<std::size_t>(i + 1) * stride, 0);
            if (i == 0) continue;
            // Counted, then placed: each class's targets in the order met.
            std::fill(reachedBegin.begin(), reachedBegin.end(), 0);
            for (const int32_t* s = states.Begin(i); s != states.End(i); ++s)
                for (const auto& [set, target] : m_thompson[*s].moves)
                    for (uint32_t k = classesBegin[set]; k < classesBegin[set + 1]; ++k)
                        ++reachedBegin[static_cast<std::size_t>(classes[k]) + 1];
            for (std::size_t c = 1; c < reachedBegin.size(); ++c)
                reachedBegin[c] += reachedBegin[c - 1];
            reached.resize(reachedBegin.back());
            for (const int32_t* s = states.Begin(i); s != states.End(i); ++s)
                for (const auto& [set, target] : m_thompson[*s].moves)
                    for (uint32_t k = classesBegin[set]; k < classesBegin[set + 1]; ++k)
                        reached[reachedBegin[static_cast<std::size_t>(classes[k])]++] = target;
            // Placing moved each begin to the next class's: shift them back.
            for (std::size_t c = reachedBegin.size() - 1; c > 0; --c)
                reachedBegin[c] = reachedBegin[c - 1];
            reachedBegin[0] = 0;
            const std::size_t row = std::size_t{i} * stride;
            for (int32_t c = 0; c < m_classCount; ++c) {
                // `states` may grow here; it is indexed again after interning.
                // Neighbouring classes of one wide set share their moves.
                const auto k = static_cast<std::size_t>(c);
                const int32_t* const begin = reached.data() + reachedBegin[k];
                const int32_t* const end = reached.data() + reachedBegin[k + 1];
                const int32_t* const before = c > 0 ? reached.data() + reachedBegin[k - 1] : begin;
                const bool sameAsBefore = c > 0 && std::equal(begin, end, before, begin);
                const uint32_t to = begin == end   ? 0
                                    : sameAsBefore ? next[row + k - 1] / stride
                                                   : follow(begin, end);
                next[row + k] = to * stride;
            }
        }
        // Renumber: dead, then the states that accept nothing, then those
        // where only the pattern accepts, then those where a literal does;
        // among the accepting ones of each kind, those that lead nowhere
        // (every byte goes to the dead state) come last.
        const std::size_t count = states.Count();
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
        // States whose acceptance depends on the next byte count as literal
        // states: the scan loop looks at those more closely anyway.
        const auto literalKind = [&](std::size_t i) {
            return literal[i] >= 0 || pattern[i] <= kConditional;
        };
        const uint32_t firstAccept =
            place([&](std::size_t i) { return !literalKind(i) && pattern[i] < 0; });
        const uint32_t firstFinalPattern = place(
            [&](std::size_t i) { return !literalKind(i) && pattern[i] >= 0 && !leadsNowhere(i); });
        const uint32_t firstLiteralAccept = place(
            [&](std::size_t i) { return !literalKind(i) && pattern[i] >= 0 && leadsNowhere(i); });
        const uint32_t firstFinalLiteral =
            place([&](std::size_t i) { return literalKind(i) && !leadsNowhere(i); });
        place([&](std::size_t i) { return literalKind(i) && leadsNowhere(i); });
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
        m_startAfterWord = rank[startAfterWord] * stride;
        // Only a pattern can match the empty text (literals are never empty).
        m_startAlternative = pattern[start];
        BuildStays(count, stride);
        for (int b = 0; b < 256; ++b) {
            const int32_t c = m_class[b];
            const bool empty =
                m_startAlternative <= kConditional &&
                // NOLINTNEXTLINE(bugprone-misplaced-widening-cast): a small non-negative index
                m_resolve[static_cast<std::size_t>(kConditional - m_startAlternative + c)] >= 0;
            m_startsMatch[b] =
                m_next[m_start + c] != 0 || m_next[m_startAfterWord + c] != 0 || empty;
        }
        // Half the table, so more of it stays in the cache, where every
        // premultiplied state fits in 16 bits.
        if (count * stride <= 0x10000u) {
            m_next16.assign(m_next.begin(), m_next.end());
            m_narrow = m_resolve.empty();
            m_next.clear();
            m_next.shrink_to_fit();
        }
    }

    // For silent states (live, accepting nothing) that keep themselves on
    // many bytes: which bytes keep them. At most `kMaxStayTables` of them.
    // Only silent ones: a run through an accepting state (the digits of a
    // number) is short, and leaving it costs more than the loads it saves.
    // Count then stride, named at the one call.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    void BuildStays(std::size_t count, uint32_t stride)
    {
        m_stays.assign(count, nullptr);
        std::vector<uint32_t> owners;
        const uint32_t firstAccept = m_firstAccept / stride;
        // The bytes of each class, counted once: a state keeps itself on
        // whole classes, so most states are passed over by their counts.
        std::vector<int32_t> classBytes(static_cast<std::size_t>(m_classCount), 0);
        for (int b = 0; b < 256; ++b) ++classBytes[m_class[b]];
        for (uint32_t state = 1; state < firstAccept && owners.size() < kMaxStayTables; ++state) {
            int32_t kept = 0;
            for (int32_t c = 0; c < m_classCount; ++c)
                if (m_next[state * stride + static_cast<uint32_t>(c)] == state * stride)
                    kept += classBytes[static_cast<std::size_t>(c)];
            if (kept < kMinStayBytes) continue;
            std::array<uint8_t, 256> stays{};
            for (int b = 0; b < 256; ++b)
                if (m_next[state * stride + m_class[b]] == state * stride)
                    stays[static_cast<std::size_t>(b)] = 1;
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
    int32_t m_thompsonStartAfterWord = 0;
    std::vector<SCondition> m_conditions;  // per branch (literals first); only while building

    uint8_t m_class[256] = {};        // byte -> class
    uint8_t m_startsMatch[256] = {};  // byte -> a match may begin with it
    int32_t m_classCount = 0;
    int32_t m_shift = 0;           // stride = 1 << m_shift
    std::vector<uint32_t> m_next;  // [state + class] -> premultiplied state; 0 dead
    std::vector<std::array<uint8_t, 256>> m_stayTables;  // see BuildStays
    std::vector<const uint8_t*> m_stays;                 // per state: its stay table, or null
    std::vector<uint16_t> m_next16;  // the same in 16 bits where it fits; then m_next is empty
    bool m_narrow = false;           // m_next16 holds the transitions and m_resolve is empty
    std::vector<SAccept> m_accept;   // per state
    // Rows of the states whose pattern acceptance depends on the next byte:
    // per byte class, then for the end of input, the first alternative that
    // accepts (-1 none).
    std::vector<int32_t> m_resolve;
    uint8_t m_word[256] = {};                  // byte -> a word byte for Boost's word assertions
    std::vector<uint8_t> m_literalEndsInWord;  // per literal: its last byte is a word character
    int32_t m_literalCount = 0;
    std::vector<SAlternative> m_alternatives;
    int32_t m_groups = 0;               // capture groups of the pattern
    uint32_t m_start = 0;               // premultiplied; after no byte or a non-word byte
    uint32_t m_startAfterWord = 0;      // premultiplied; after a word byte (searched patterns)
    uint32_t m_firstAccept = 0;         // premultiplied: states from here on accept
    uint32_t m_firstLiteralAccept = 0;  // premultiplied: states from here on accept a literal
    // Premultiplied: the accepting states in [m_firstFinalPattern,
    // m_firstLiteralAccept) and from m_firstFinalLiteral on lead nowhere, so
    // a scan ends there without reading another byte.
    uint32_t m_firstFinalPattern = 0;
    uint32_t m_firstFinalLiteral = 0;
    uint32_t m_stride = 1;       // 1 << m_shift
    uint32_t m_silentRange = 0;  // m_firstAccept - m_stride: see ScanWith
    // Alternative that accepts the empty text, -1 none; see kConditional.
    int32_t m_startAlternative = -1;
};

}  // namespace morva
