// Internal to runtime/: the structure of a scanner pattern, as the scan
// automaton (scanautomaton.h) needs it.
//
// A pattern is read into a tree of byte sets joined by concatenation,
// alternation, repetition and capture groups. The structure is parsed here;
// the meaning of every one-character atom (a literal, an escape, a bracket
// expression, '.') comes from Boost.Regex itself: the atom is compiled alone
// with the part's own syntax flags and tried against all 256 byte values, so
// case folding, classes and locale agree with Boost by construction.
// Invariants: capture groups are numbered by their opening parenthesis, as
// Boost numbers them; a subtree never refers to a node after itself.
// Anchors and word boundaries become assertion nodes; the automaton decides
// which of them it can read (scanautomaton.h). Whatever the tree cannot
// express (back-references, "(?" constructs, possessive repeats, quoting,
// collating elements, multi-character escapes) ends the parse with
// `CMV_PatternUnsupported`: the caller keeps Boost for that part.
// Not a regex engine: it never matches text itself.
#pragma once

#include <atomic>
#include <bitset>
#include <cctype>
#include <cstdint>
#include <locale>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <boost/regex.hpp>

namespace morva {

// The pattern uses something the automaton does not model.
class CMV_PatternUnsupported : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ByteSet = std::bitset<256>;

// Deepest nesting of groups the parser follows; deeper patterns stay with
// Boost (its own parser has its own limits).
inline constexpr int32_t kMaxPatternNesting = 100;
// Largest repeat bound written as {n,m} that is unrolled.
inline constexpr int32_t kMaxUnrolledRepeat = 1000;
// Repeat operators written one after another on one atom ("a{2}{3}").
inline constexpr int32_t kMaxChainedRepeats = 4;
// Marks an upper repeat bound without limit.
inline constexpr int32_t kUnbounded = -1;

enum class EPatternNode : uint8_t {
    Set,          // one byte out of `sets[set]`
    Concat,       // `children` one after another
    Alternation,  // one of `children`
    Repeat,       // `children[0]` between `min` and `max` times (`max` kUnbounded: no limit)
    Group,        // `children[0]`, captured as Boost's group `group`
    Empty,        // the empty text
    Assert,       // the empty text where `assertion` holds
};

// The zero-width assertions of the pattern syntax.
enum class EAssertion : uint8_t {
    BufferStart,   // \A \` \G: where the search began
    BufferEnd,     // \z \': the end of the input
    SoftEnd,       // \Z: the end, or before line ends that end the input
    LineStart,     // ^
    LineEnd,       // $
    WordStart,     // \<
    WordEnd,       // \>
    WordBoundary,  // \b
    NotBoundary,   // \B
};

struct SPatternNode {
    EPatternNode kind = EPatternNode::Empty;
    int32_t set = -1;               // Set: index into the set table
    std::vector<int32_t> children;  // Concat, Alternation, Repeat (one), Group (one)
    int32_t min = 0;                // Repeat
    int32_t max = 0;                // Repeat
    int32_t group = 0;              // Group: capture number, 1 for the first '('
    int32_t groupsEnd = 0;          // Group: one past the last capture number inside it
    EAssertion assertion = EAssertion::BufferStart;  // Assert
};

// The parsed pattern: nodes, the byte sets their Set nodes use, and the root.
struct SPatternTree {
    std::vector<SPatternNode> nodes;
    std::vector<ByteSet> sets;
    int32_t root = -1;
    int32_t groups = 0;     // capture groups in the pattern
    bool anchored = false;  // the pattern begins with \A

    int32_t Add(SPatternNode node)
    {
        nodes.push_back(std::move(node));
        return static_cast<int32_t>(nodes.size()) - 1;
    }

    int32_t AddSet(const ByteSet& set)
    {
        for (std::size_t i = 0; i < sets.size(); ++i)
            if (sets[i] == set) return Add(SetNode(static_cast<int32_t>(i)));
        sets.push_back(set);
        return Add(SetNode(static_cast<int32_t>(sets.size()) - 1));
    }

private:
    static SPatternNode SetNode(int32_t set)
    {
        SPatternNode node;
        node.kind = EPatternNode::Set;
        node.set = set;
        return node;
    }
};

// The byte set that the build probed for an atom compiled with `flags` in
// the locale named `locale` (prebuiltautomatons.h); false when the build
// probed no such atom.
bool FindPrebuiltAtom(uint32_t flags, std::string_view locale, std::string_view atom, ByteSet& set);

// The byte sets of the atoms probed so far in this process, by flags, the
// global locale's name (which Boost's character classes follow) and atom
// text; the atoms that the build probed come from its tables. A probe
// costs a compilation and 257 matches, and a project's scanners share most
// of their atoms; a small run would spend more on probing than on its input.
class CMV_ProbedAtoms {
public:
    using Key = std::tuple<uint32_t, std::string, std::string>;

    static CMV_ProbedAtoms& Instance()
    {
        static CMV_ProbedAtoms probed;
        return probed;
    }

    bool Find(const Key& key, ByteSet& set)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_sets.find(key);
        if (found != m_sets.end()) {
            set = found->second;
            return true;
        }
        if (!FindPrebuiltAtom(std::get<0>(key), std::get<1>(key), std::get<2>(key), set))
            return false;
        m_sets.emplace(key, set);
        return true;
    }
    void Add(const Key& key, const ByteSet& set)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_sets.emplace(key, set);
    }
    // Plain atoms (`CMV_AtomProbe::PlainAtomBytes`) need no look-up, so a
    // probe keeps them only when asked: for the generator of the build's
    // tables, which lists every atom it met.
    void KeepPlainAtoms(bool keep) { m_keepPlain.store(keep, std::memory_order_relaxed); }
    bool KeepsPlainAtoms() const { return m_keepPlain.load(std::memory_order_relaxed); }
    // Every atom known so far; for the generator of the build's tables.
    std::map<Key, ByteSet> All()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_sets;
    }

private:
    std::mutex m_mutex;
    std::map<Key, ByteSet> m_sets;  // only atoms that probed without a refusal
    std::atomic<bool> m_keepPlain{false};
};

// Byte sets of one-character atoms, as Boost compiled with `flags` sees them.
class CMV_AtomProbe {
public:
    explicit CMV_AtomProbe(uint32_t flags) : m_flags(flags) {}

    const ByteSet& Probe(const std::string& atom)
    {
        const auto found = m_known.find(atom);
        if (found != m_known.end()) return found->second;
        CMV_ProbedAtoms& probed = CMV_ProbedAtoms::Instance();
        // A plain atom is read before any key is built: its bytes depend on
        // no locale, and most atoms of a small project are plain.
        ByteSet plain;
        if (PlainAtomBytes(atom, m_flags, plain)) {
            const ByteSet& set = m_known.emplace(atom, plain).first->second;
            if (probed.KeepsPlainAtoms())
                probed.Add(CMV_ProbedAtoms::Key(m_flags, std::locale().name(), atom), set);
            return set;
        }
        const CMV_ProbedAtoms::Key key(m_flags, std::locale().name(), atom);
        ByteSet known;
        if (probed.Find(key, known)) return m_known.emplace(atom, known).first->second;
        const ByteSet& set = ProbeWithBoost(atom);
        probed.Add(key, set);
        return set;
    }

    // The bytes before which "$" holds after a letter: the line ends.
    ByteSet LineEnds()
    {
        const boost::regex pattern(
            "\\Aa$", static_cast<boost::regex_constants::syntax_option_type>(m_flags));
        ByteSet set;
        for (int b = 0; b < 256; ++b) {
            const char text[2] = {'a', static_cast<char>(b)};
            if (boost::regex_search(text, text + 2, pattern)) set.set(static_cast<std::size_t>(b));
        }
        return set;
    }

    // The bytes of an atom whose meaning no locale and no flag changes: a
    // printable ASCII character, one escaped punctuation character, or a
    // bracket expression (negated or not) of such characters, "\xHH" bytes
    // below 0x80 and ranges between them, all case-sensitive under the
    // default syntax. Boost takes each of these byte for byte, so no
    // compilation is needed; false, with `set` unspecified, for every other
    // atom, which Boost then probes.
    static bool PlainAtomBytes(std::string_view atom, uint32_t flags, ByteSet& set)
    {
        constexpr uint32_t kPlainFlags = static_cast<uint32_t>(boost::regex_constants::perl) |
                                         static_cast<uint32_t>(boost::regbase::no_bk_refs) |
                                         static_cast<uint32_t>(boost::regbase::no_perl_ex);
        if (flags != kPlainFlags || atom.empty()) return false;
        set.reset();
        const auto printable = [](char c) { return c >= 0x20 && c < 0x7f; };
        // Escaped, these stand for themselves; "\<", "\>", "\`" and "\'" are
        // assertions outside a bracket and are left to Boost everywhere.
        const auto punctuation = [&](char c) {
            static constexpr std::string_view kAssertions = "<>`'";
            return printable(c) && c != ' ' && std::isalnum(static_cast<unsigned char>(c)) == 0 &&
                   kAssertions.find(c) == kAssertions.npos;
        };
        if (atom.front() != '[') {
            static constexpr std::string_view kSpecial = "\\.[]()*+?{}|^$";
            if (atom.size() == 1 && printable(atom[0]) && kSpecial.find(atom[0]) == kSpecial.npos)
                set.set(static_cast<unsigned char>(atom[0]));
            else if (atom.size() == 2 && atom[0] == '\\' && punctuation(atom[1]))
                set.set(static_cast<unsigned char>(atom[1]));
            else
                return false;
            return true;
        }
        std::size_t at = 1;
        const bool negated = at < atom.size() && atom[at] == '^';
        if (negated) ++at;
        // The members one by one; a bracket's first character, "[" and
        // every escape but the two kinds above stay with Boost.
        const auto member = [&](int& byte) {
            if (at >= atom.size()) return false;
            const char c = atom[at];
            if (c == '\\') {
                if (at + 1 < atom.size() && punctuation(atom[at + 1])) {
                    byte = static_cast<unsigned char>(atom[at + 1]);
                    at += 2;
                    return true;
                }
                if (at + 3 < atom.size() && atom[at + 1] == 'x' && IsHexDigit(atom[at + 2]) &&
                    IsHexDigit(atom[at + 3])) {
                    byte = std::stoi(std::string(atom.substr(at + 2, 2)), nullptr, 16);
                    at += 4;
                    return byte < 0x80;
                }
                return false;
            }
            if (!printable(c) || c == '[' || c == ']') return false;
            byte = static_cast<unsigned char>(c);
            ++at;
            return true;
        };
        if (at < atom.size() && atom[at] == ']') return false;
        bool any = false;
        while (at < atom.size() && atom[at] != ']') {
            // A '-' first or last is itself; between two members it spans them.
            int low = 0;
            if (atom[at] == '-' && any && at + 1 < atom.size() && atom[at + 1] != ']') return false;
            if (!member(low)) return false;
            int high = low;
            if (at + 1 < atom.size() && atom[at] == '-' && atom[at + 1] != ']') {
                if (low == '-') return false;
                ++at;
                if (!member(high) || high < low) return false;
                if (at < atom.size() && atom[at] == '-' && at + 1 < atom.size() &&
                    atom[at + 1] != ']')
                    return false;
            }
            for (int b = low; b <= high; ++b) set.set(static_cast<std::size_t>(b));
            any = true;
        }
        if (!any || at + 1 != atom.size()) return false;
        if (negated) set.flip();
        return true;
    }

private:
    static bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

    const ByteSet& ProbeWithBoost(const std::string& atom)
    {
        // Nearly every atom: its runs alone tell its bytes, from one
        // compilation instead of two.
        {
            ByteSet set;
            if (ProbeRuns(atom, set) && set.any()) return m_known.emplace(atom, set).first->second;
        }
        boost::regex pattern;
        try {
            pattern.assign(atom, static_cast<boost::regex_constants::syntax_option_type>(m_flags));
        } catch (const std::runtime_error&) {
            throw CMV_PatternUnsupported("atom does not compile alone: " + atom);
        }
        ByteSet set;
        try {
            if (boost::regex_match(std::string(), pattern))
                throw CMV_PatternUnsupported("atom matches the empty text: " + atom);
            if (!ProbeRuns(atom, set)) {
                set.reset();
                // One set of results for all 256 matches, as the plain form
                // would make for each (it adds match_any, so do we): the
                // match then allocates nothing of its own after the first byte.
                boost::match_results<const char*> results;
                for (int b = 0; b < 256; ++b) {
                    const char c = static_cast<char>(b);
                    if (boost::regex_match(&c, &c + 1, results, pattern,
                                           boost::regex_constants::match_default |
                                               boost::regex_constants::match_any))
                        set.set(static_cast<std::size_t>(b));
                }
            }
        } catch (const CMV_PatternUnsupported&) {
            throw;
        } catch (const std::runtime_error&) {
            throw CMV_PatternUnsupported("atom cannot be probed: " + atom);
        }
        // No one-character atom matches nothing; one that does is an
        // assertion in disguise.
        if (set.none()) throw CMV_PatternUnsupported("atom matches no character: " + atom);
        return m_known.emplace(atom, set).first->second;
    }

    // The atom's bytes from a few searches instead of 256 matches: the
    // atom repeated, "(atom)+", searched in the text of all 256 byte values
    // in order, finds each run of bytes it takes whole, and the search goes
    // on behind the run. Exact because the parser lets through only atoms
    // that take one character and read no context (no collating elements,
    // anchors or multi-character escapes), so one repetition is one byte.
    // Answers false, with the set unspecified, where the searches cannot
    // tell (a match of no text, or one Boost gives up on), and where the
    // repeated atom does not compile or matches the empty text; the caller
    // then compiles the atom alone, refuses it or matches byte by byte.
    // A bracket expression is one unit that takes one character, so it is
    // repeated without a group, which Boost repeats without keeping a
    // group's state per byte.
    bool ProbeRuns(const std::string& atom, ByteSet& set) const
    {
        static const std::string kAllBytes = [] {
            std::string text(256, '\0');
            for (int b = 0; b < 256; ++b) text[static_cast<std::size_t>(b)] = static_cast<char>(b);
            return text;
        }();
        try {
            const bool bracket = atom.size() > 2 && atom.front() == '[' && atom.back() == ']';
            const boost::regex runs(
                bracket ? atom + "+" : "(" + atom + ")+",
                static_cast<boost::regex_constants::syntax_option_type>(m_flags));
            // The atom brought a group of its own.
            if (runs.mark_count() != (bracket ? 0u : 1u)) return false;
            if (boost::regex_match(std::string(), runs)) return false;
            const char* at = kAllBytes.data();
            const char* const end = at + kAllBytes.size();
            boost::match_results<const char*> results;
            while (at != end && boost::regex_search(at, end, results, runs)) {
                const char* const from = results[0].first;
                const char* const to = results[0].second;
                if (from == to) return false;
                for (const char* p = from; p != to; ++p) set.set(static_cast<unsigned char>(*p));
                at = to;
            }
        } catch (const std::runtime_error&) {
            return false;
        }
        return true;
    }

    uint32_t m_flags;
    std::map<std::string, ByteSet> m_known;  // atom text -> its bytes
};

// Reads a pattern's structure into a tree; the only entry point is `Parse`.
class CMV_PatternParser {
public:
    CMV_PatternParser(std::string_view text, CMV_AtomProbe& probe, SPatternTree& tree)
        : m_text(text), m_probe(probe), m_tree(tree)
    {}

    // pattern := ["\A"] alternation
    void Parse()
    {
        if (m_text.substr(0, 2) == "\\A") {
            m_tree.anchored = true;
            m_at = 2;
        }
        m_tree.root = ParseAlternation();
        if (m_at != m_text.size()) throw CMV_PatternUnsupported("unbalanced ')'");
        // "\Aa|b" anchors only its first branch.
        if (m_tree.anchored && m_tree.nodes[m_tree.root].kind == EPatternNode::Alternation)
            throw CMV_PatternUnsupported("\\A before an unparenthesised alternation");
    }

private:
    bool More() const { return m_at < m_text.size(); }
    char Peek() const { return m_text[m_at]; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

    // alternation := concat { '|' concat }
    int32_t ParseAlternation()
    {
        if (++m_depth > kMaxPatternNesting) throw CMV_PatternUnsupported("nesting too deep");
        std::vector<int32_t> branches{ParseConcat()};
        while (More() && Peek() == '|') {
            ++m_at;
            branches.push_back(ParseConcat());
        }
        --m_depth;
        if (branches.size() == 1) return branches[0];
        SPatternNode node;
        node.kind = EPatternNode::Alternation;
        node.children = std::move(branches);
        return m_tree.Add(std::move(node));
    }

    // concat := { repeat }
    int32_t ParseConcat()
    {
        SPatternNode node;
        node.kind = EPatternNode::Concat;
        while (More() && Peek() != '|' && Peek() != ')') node.children.push_back(ParseRepeat());
        if (node.children.empty()) return m_tree.Add(SPatternNode{});
        if (node.children.size() == 1) return node.children[0];
        return m_tree.Add(std::move(node));
    }

    // Reads a decimal number at `at`; false when none stands there.
    bool Number(std::size_t& at, int32_t& value) const
    {
        if (at >= m_text.size() || !IsDigit(m_text[at])) return false;
        value = 0;
        while (at < m_text.size() && IsDigit(m_text[at])) {
            value = value * 10 + (m_text[at++] - '0');
            if (value > kMaxUnrolledRepeat) throw CMV_PatternUnsupported("repeat bound too large");
        }
        return true;
    }

    // repeat := atom { ('*' | '+' | '?' | '{' n [',' [m]] '}') ['?'] }
    // A lazy repeat matches the same texts as the greedy one; under longest
    // match only the texts count.
    int32_t ParseRepeat()
    {
        int32_t atom = ParseAtom();
        for (int32_t chained = 0;; ++chained) {
            if (!More()) return atom;
            int32_t min = 0;
            int32_t max = kUnbounded;
            const char c = Peek();
            if (c == '*') {
                ++m_at;
            } else if (c == '+') {
                min = 1;
                ++m_at;
            } else if (c == '?') {
                max = 1;
                ++m_at;
            } else if (c == '{') {
                std::size_t at = m_at + 1;
                if (!Number(at, min)) throw CMV_PatternUnsupported("'{' that is not a repeat");
                max = min;
                if (at < m_text.size() && m_text[at] == ',') {
                    ++at;
                    if (!Number(at, max)) max = kUnbounded;
                }
                if (at >= m_text.size() || m_text[at] != '}')
                    throw CMV_PatternUnsupported("bad repeat");
                if (max != kUnbounded && max < min)
                    throw CMV_PatternUnsupported("bad repeat bounds");
                m_at = at + 1;
            } else {
                return atom;
            }
            if (chained >= kMaxChainedRepeats) throw CMV_PatternUnsupported("too many repeats");
            if (More() && Peek() == '?')
                ++m_at;
            else if (More() && Peek() == '+')
                throw CMV_PatternUnsupported("possessive repeat");
            SPatternNode node;
            node.kind = EPatternNode::Repeat;
            node.children = {atom};
            node.min = min;
            node.max = max;
            atom = m_tree.Add(std::move(node));
        }
    }

    // atom := '(' alternation ')' | bracket | '.' | escape | character
    int32_t ParseAtom()
    {
        const char c = Peek();
        switch (c) {
        case '(': {
            ++m_at;
            if (More() && Peek() == '?') throw CMV_PatternUnsupported("'(?' construct");
            const int32_t number = ++m_tree.groups;
            const int32_t inner = ParseAlternation();
            if (!More() || Peek() != ')') throw CMV_PatternUnsupported("missing ')'");
            ++m_at;
            SPatternNode node;
            node.kind = EPatternNode::Group;
            node.children = {inner};
            node.group = number;
            node.groupsEnd = m_tree.groups + 1;
            return m_tree.Add(std::move(node));
        }
        case '[': {
            const std::size_t from = m_at;
            SkipBracket();
            return Atom(m_text.substr(from, m_at - from));
        }
        case '.':
            ++m_at;
            return Atom(".");
        case '\\':
            return ParseEscape();
        case '^':
            ++m_at;
            return Assertion(EAssertion::LineStart);
        case '$':
            ++m_at;
            return Assertion(EAssertion::LineEnd);
        case '*':
        case '+':
        case '?':
        case '{':
        case ')':
            throw CMV_PatternUnsupported("nothing to repeat");
        default:
            ++m_at;
            return Atom(std::string_view(&m_text[m_at - 1], 1));
        }
    }

    int32_t Atom(std::string_view text) { return m_tree.AddSet(m_probe.Probe(std::string(text))); }

    int32_t Assertion(EAssertion assertion)
    {
        SPatternNode node;
        node.kind = EPatternNode::Assert;
        node.assertion = assertion;
        return m_tree.Add(std::move(node));
    }

    // bracket := '[' ['^'] [']'] { class | escape | character } ']'; moves
    // behind it. Collating elements and equivalence classes may stand for
    // more than one character: they stay with Boost.
    void SkipBracket()
    {
        std::size_t at = m_at + 1;
        if (at < m_text.size() && m_text[at] == '^') ++at;
        if (at < m_text.size() && m_text[at] == ']') ++at;
        while (at < m_text.size() && m_text[at] != ']') {
            if (m_text[at] == '[' && at + 1 < m_text.size() && m_text[at + 1] == ':') {
                const std::size_t close = m_text.find(":]", at + 2);
                if (close == std::string_view::npos) throw CMV_PatternUnsupported("bad class");
                at = close + 2;
            } else if (m_text[at] == '[' && at + 1 < m_text.size() &&
                       (m_text[at + 1] == '=' || m_text[at + 1] == '.')) {
                throw CMV_PatternUnsupported("collating element");
            } else if (m_text[at] == '\\') {
                if (at + 1 >= m_text.size()) throw CMV_PatternUnsupported("trailing backslash");
                at += 2;
            } else {
                ++at;
            }
        }
        if (at >= m_text.size()) throw CMV_PatternUnsupported("unterminated bracket");
        m_at = at + 1;
    }

    // escape := '\' (punctuation | class letter | control letter
    //                | 'x' hex | 'c' char | ('p' | 'P') name)
    // Only escapes known to stand for exactly one character are accepted;
    // anchors, boundaries, back-references, quoting and the rest stay with Boost.
    int32_t ParseEscape()
    {
        if (m_at + 1 >= m_text.size()) throw CMV_PatternUnsupported("trailing backslash");
        const char e = m_text[m_at + 1];
        std::size_t end = m_at + 2;
        const bool alphanumeric = std::isalnum(static_cast<unsigned char>(e)) != 0;
        static constexpr std::string_view kOneCharacter = "wWsSdDlLuUhHvVaefnrt";
        static constexpr std::string_view kZeroWidth = "AG`z'Z<>bB";
        static constexpr EAssertion kZeroWidthAssertions[] = {
            EAssertion::BufferStart, EAssertion::BufferStart, EAssertion::BufferStart,
            EAssertion::BufferEnd,   EAssertion::BufferEnd,   EAssertion::SoftEnd,
            EAssertion::WordStart,   EAssertion::WordEnd,     EAssertion::WordBoundary,
            EAssertion::NotBoundary};
        if (const std::size_t at = kZeroWidth.find(e); at != std::string_view::npos) {
            m_at = end;
            return Assertion(kZeroWidthAssertions[at]);
        } else if (!alphanumeric) {  // NOLINT(bugprone-branch-clone): each case named apart
            // other punctuation stands for itself
        } else if (kOneCharacter.find(e) != std::string_view::npos) {
            // a class or a control character
        } else if (e == 'x') {
            if (end < m_text.size() && m_text[end] == '{') {
                const std::size_t close = m_text.find('}', end);
                if (close == std::string_view::npos) throw CMV_PatternUnsupported("bad \\x{");
                end = close + 1;
            } else {
                for (int n = 0; n < 2 && end < m_text.size() && IsHexDigit(m_text[end]); ++n) ++end;
            }
        } else if (e == 'c') {
            if (end >= m_text.size()) throw CMV_PatternUnsupported("bad \\c");
            ++end;
        } else if (e == 'p' || e == 'P') {
            if (end < m_text.size() && m_text[end] == '{') {
                const std::size_t close = m_text.find('}', end);
                if (close == std::string_view::npos) throw CMV_PatternUnsupported("bad \\p{");
                end = close + 1;
            } else {
                if (end >= m_text.size()) throw CMV_PatternUnsupported("bad \\p");
                ++end;
            }
        } else {
            throw CMV_PatternUnsupported(std::string("escape \\") + e);
        }
        const std::string_view atom = m_text.substr(m_at, end - m_at);
        m_at = end;
        return Atom(atom);
    }

    std::string_view m_text;
    CMV_AtomProbe& m_probe;
    SPatternTree& m_tree;
    std::size_t m_at = 0;  // byte offset of the next unread character
    int32_t m_depth = 0;   // alternations open at m_at
};

}  // namespace morva
