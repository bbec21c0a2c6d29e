// The composed scanner: reads one token at one parse position.
//
// It owns no patterns; it joins up to three parts (ignore, literal, regex),
// an optional inclusion scanner, the admissible token numbers of the position
// and the placeholder tokens whose runtime literals may appear there. A scan
// tries, in order: the inclusion scanner, the ignorable text (then the
// inclusion scanner again), the end of input, the plug-in's runtime literals,
// the literals, the patterns. An accepted runtime literal ends the scan;
// otherwise the longest match wins, a literal beating an equal pattern.
// Invariants: every part runs at most once per call; an ignore part that the
// caller's ignore cursor already names is not run again; each dynamic token is
// tried at most once per position and parse-state scan (the caller's tried set).
// Ownership: its two sets only; the parts belong to the parser's tables or the
// engine's compile store, the dynamic scanner to the plug-in. Holding no state
// of a scan, it is shared by any number of parse states.
// Speed: on first use the literal, regex and ignore parts are compiled into
// a shared scan automaton (scanautomaton.h), which answers what the parts
// would, in one pass over the input. A part the automaton cannot stand for
// (a pattern beyond its syntax or its state limit, a wide-character
// instance, a part of a derived class that scans its own way) runs by itself,
// through Boost.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>

#include "runtime/dynamicscanner.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/regexscanner.h"
#include "runtime/scanautomaton.h"

namespace morva {

template <class C>
class CMV_Scanner {
public:
    // The admissible tokens, sorted in one array: a large grammar has a
    // scanner for nearly every position, each admitting a few tokens, and a
    // tree node per token was most of the scanners' heap blocks. Up to six
    // are kept in the scanner itself, without a block of their own.
    using TokenSet = boost::container::small_flat_set<int32_t, 6>;
    // The placeholder tokens, sorted; nearly always empty.
    using DynamicTokenSet = boost::container::flat_set<int32_t>;
    // The dynamic tokens tried during one parse-state scan, kept sorted; a
    // flat vector, so that clearing and refilling it allocates nothing once warm.
    using TriedSet = std::vector<int32_t>;

    CMV_Scanner(CMV_LocalScanner<C>* ignorePart, CMV_LiteralScanner<C>* literalPart,
                CMV_LocalScanner<C>* regexPart, bool testAllLiterals, bool separated,
                bool ignoreCase, int32_t inclusionNumber)
        : m_ignore(ignorePart),
          m_literal(literalPart),
          m_regex(regexPart),
          m_inclusionNumber(inclusionNumber),
          m_testAllLiterals(testAllLiterals),
          m_syntaxFlags(SyntaxFlags(ignoreCase)),
          m_separated(separated)
    {}
    CMV_Scanner(const CMV_Scanner&) = delete;
    CMV_Scanner& operator=(const CMV_Scanner&) = delete;

    // Three queries without meaning here; a subclass's own virtual operations
    // come after them and the destructor.
    virtual bool SpareFlag() const { return false; }
    virtual int32_t SpareNumber() const { return 0; }
    virtual const void* SparePointer() const { return nullptr; }
    virtual ~CMV_Scanner() = default;

    // Reads one token into `match`, which the caller has reset at `position`.
    //   inclusion:     -1, or set to this scanner's inclusion number when an
    //                  inclusion starts here
    //   previousKind:  the kind an earlier attempt of the same parse-state scan
    //                  left in the match; EMatchKind::None when there was none
    //   ignoreCursor:  the ignore part that last advanced the position during
    //                  the running parse-state scan (null at its start)
    //   dynamic:       the plug-in's dynamic scanner, or null
    //   tried:         dynamic tokens tried so far (empty at the scan's start)
    // Answers whether the match holds a token (or an inclusion start was found).
    // Inlined where it is called: the common case below is the per-token path
    // of every parse, and a call would cost it a large part of its time.
    [[gnu::always_inline]] bool Scan(CMV_Match<C>& match, const C* position, const C* end,
                                     int32_t& inclusion, EMatchKind previousKind,
                                     CMV_LocalScanner<C>*& ignoreCursor,
                                     CMV_DynamicScanner<C>* dynamic, TriedSet& tried) const
    {
        if constexpr (kByteInput) {
            // The common case: the automaton reads every part and the parts
            // have not changed since it was checked; no inclusion scanner, no
            // earlier attempt, no dynamic token admissible here. It takes the
            // same steps as `ScanGeneral` without the tests that cannot apply.
            const SAutomatonUse* use = ShortWay([dynamic] { return dynamic != nullptr; });
            if (use != nullptr && previousKind == EMatchKind::None && !match.m_matched) {
                const C* begin = match.m_begin;
                const bool found =
                    ScanShortWay(*use, match, begin, end, ignoreCursor, match.m_subMatches,
                                 [&match](const CMV_RegexScanner<C>* part, const C* spanEnd,
                                          const C* inputEnd, const char* failureText) {
                                     match.OweSubMatches(part, spanEnd, inputEnd, failureText);
                                 });
                match.m_begin = begin;
                return found;
            }
        }
        return ScanGeneral(match, position, end, inclusion, previousKind, ignoreCursor, dynamic,
                           tried);
    }

    // The first byte from `p` on that `ignorable` does not hold, or `end`.
    // Every value the loop reads is a local, so that none of them is kept in
    // (and reloaded from) the caller's frame.
    static const C* SkipByTable(const bool* ignorable, const C* p, const C* end)
    {
        while (p != end && ignorable[static_cast<unsigned char>(*p)]) ++p;
        return p;
    }

    // The automaton use where `Scan`'s short way may be taken for a scan
    // that starts afresh, else null. `readsDynamic` answers whether the
    // plug-in's dynamic scanner would be handed to the scan; it is asked
    // only where this position admits a runtime literal.
    template <class ReadsDynamic>
    [[gnu::always_inline]] const auto* ShortWay(ReadsDynamic&& readsDynamic) const
    {
        const SAutomatonUse* use = nullptr;
        if constexpr (kByteInput) {
            const SAutomatonUse* made = m_automaton.get();
            if (made != nullptr && made->shortWayChecked == CMV_PartChanges::Now() &&
                m_ignore == made->shortWayIgnore && (!m_inclusion || m_inclusion == this) &&
                (m_dynamicTokens.empty() || !readsDynamic()))
                use = made;
        }
        return use;
    }

    // The first step of `ScanShortWay`: the ignored text from `begin` on is
    // passed over unless `ignoreCursor` names the ignore part already.
    template <class Use>
    [[gnu::always_inline]] void SkipIgnoredShortWay(const Use& use, const C*& begin, const C* end,
                                                    CMV_LocalScanner<C>*& ignoreCursor) const
    {
        if (m_ignore && ignoreCursor != m_ignore) {
            ignoreCursor = m_ignore;
            begin = SkipByTable(use.ignoreTable.data(), begin, end);
        }
    }

    // Whether the short way (`use`) can find nothing but the end of input.
    template <class Use>
    static bool FindsNothingShortWay(const Use& use)
    {
        return use.nothing;
    }

    // The short way of a scan (`ShortWay` answered `use`) from `begin`, where
    // the scan starts, into `token`, which holds no token yet and lies there:
    // a token buffer's slot or a match. `begin` ends after the ignored text,
    // skipped unless `ignoreCursor` names the ignore part already.
    // On a token its fields but the end are written (the buffer sets that),
    // and a pattern's token has `owe(part, spanEnd, end, failureText)` note
    // the search (by the regex part's pattern) that gives its groups;
    // `scratch` takes a search that decides the token. Nothing is written
    // when no token is found, nor before an exception, so a slot stays empty
    // then.
    template <class Use, class Owe>
    [[gnu::always_inline]] bool ScanShortWay(const Use& use, CMV_Token<C>& token, const C*& begin,
                                             const C* end, CMV_LocalScanner<C>*& ignoreCursor,
                                             typename CMV_Match<C>::Results& scratch,
                                             Owe&& owe) const
    {
        if constexpr (kByteInput) {
            SkipIgnoredShortWay(use, begin, end, ignoreCursor);
            const C* const at = begin;
            if (at == end) {
                token.m_begin = at;
                token.m_matched = true;
                token.m_length = 0;
                token.m_kind = EMatchKind::Eof;
                token.m_symbol = &symbol<C>::EofSymbol;
                return true;
            }
            if (use.nothing) return false;
            // A punctuation token is decided by its byte: the pass and
            // the reading of its result are spared.
            const int32_t oneByte = use.oneByte[static_cast<unsigned char>(*at)];
            if (oneByte >= 0) {
                TakeLiteral(token, at, 1, use.literals[static_cast<std::size_t>(oneByte)]);
                return true;
            }
            // The literal found is taken, and the pattern's match only when
            // longer. Inlined with the automaton's pass, whose result then
            // need not go through memory.
            CMV_ScanAutomaton::SResult found;
            use.tokens->Scan(at, end, m_separated, found);
            const int32_t literalLength = found.literal >= 0 ? found.literalLength : -1;
            if (m_regex && found.patternLength > literalLength) {
                const auto [group, record] = PatternToken(use, found, at, end, scratch, owe);
                token.m_begin = at;
                token.m_matched = true;
                token.m_length = found.patternLength;
                token.m_kind = EMatchKind::Regex;
                token.m_symbol = record;
                token.m_group = group;
                return true;
            }
            if (found.literal >= 0) {
                TakeLiteral(token, at, literalLength, use.literals[found.literal]);
                return true;
            }
        }
        return false;
    }

    // Runs the ignore part unless the cursor names it already; answers
    // whether the token begin moved.
    bool SkipIgnored(CMV_Match<C>& match, const C* end, CMV_LocalScanner<C>*& ignoreCursor) const
    {
        if (!m_ignore || ignoreCursor == m_ignore) return false;
        return SkipIgnored(Automaton(), match, end, ignoreCursor);
    }

    // An inclusion starts when the inclusion scanner (another scanner) finds
    // a token other than the end of input.
    bool ScanInclusion(CMV_Match<C>& match, const C* position, const C* end, int32_t& inclusion,
                       CMV_LocalScanner<C>*& ignoreCursor, CMV_DynamicScanner<C>* dynamic,
                       TriedSet& tried) const
    {
        if (!m_inclusion || m_inclusion == this) return false;
        if (!m_inclusion->Scan(match, position, end, inclusion, EMatchKind::None, ignoreCursor,
                               dynamic, tried) ||
            match.m_kind == EMatchKind::Eof)
            return false;
        inclusion = m_inclusionNumber;
        return true;
    }

    bool ScanEof(CMV_Match<C>& match, const C* end) const
    {
        if (match.m_begin != end) return false;
        match.m_matched = true;
        match.m_length = 0;
        match.m_kind = EMatchKind::Eof;
        match.m_symbol = &symbol<C>::EofSymbol;
        return true;
    }

    // A runtime literal counts only when its placeholder is in this scanner's
    // dynamic set; `moved` (the position may have changed) forgets what was
    // tried before.
    bool ScanDynamic(CMV_Match<C>& match, const C* end, bool moved, CMV_DynamicScanner<C>* dynamic,
                     TriedSet& tried) const
    {
        if (!dynamic || m_dynamicTokens.empty()) return match.m_matched;
        if (moved) tried.clear();
        const std::size_t triedBefore = tried.size();
        const auto untried = [&](int32_t number) {
            return !std::binary_search(
                tried.begin(), tried.begin() + static_cast<std::ptrdiff_t>(triedBefore), number);
        };
        const bool anyUntried = triedBefore == 0 || std::any_of(m_dynamicTokens.begin(),
                                                                m_dynamicTokens.end(), untried);
        if (anyUntried && dynamic->Scan(match, end, m_separated)) {
            const int32_t number = match.m_symbol ? match.m_symbol->id : kTokenUnrecognized;
            if (m_dynamicTokens.count(number) == 0 || !untried(number)) match.m_matched = false;
        }
        for (int32_t number : m_dynamicTokens)
            if (untried(number)) tried.push_back(number);
        std::sort(tried.begin(), tried.end());
        return match.m_matched;
    }

    // The longest admissible literal; it replaces a held match when longer,
    // or equally long against a kind above Literal.
    bool ScanLiterals(CMV_Match<C>& match, const C* end) const
    {
        const auto* tree = m_literal ? m_literal->GetTree() : nullptr;
        if (!tree) return false;
        const C* cursor = match.m_begin;
        const auto* node = tree->LongestMatchIn(cursor, end, m_separated, m_tokens);
        if (!node) return false;
        const auto length = static_cast<int32_t>(cursor - match.m_begin);
        if (match.m_matched && length < match.m_length) return false;
        if (match.m_matched && length == match.m_length && match.m_kind <= EMatchKind::Literal)
            return false;
        match.m_matched = true;
        match.m_length = length;
        match.m_kind = EMatchKind::Literal;
        match.m_symbol = node->record;
        match.m_skipNo = -1;
        return true;
    }

    void AddToken(int32_t tokenNumber)
    {
        m_tokens.insert(tokenNumber);
        if (m_automaton) {
            m_automaton->prepared = false;
            m_automaton->shortWayChecked = 0;
        }
    }

    // Chooses what reads the parts; the automaton is made on the next scan.
    void UseEngine(EScanEngine engine)
    {
        m_engine = engine;
        m_automaton.reset();
    }
    EScanEngine GetEngine() const { return m_engine; }

    // Whether the automaton reads the literal and regex parts (`Tokens`), the
    // pattern among them, and the ignore part; for tests and measurements.
    bool AutomatonReadsTokens() const
    {
        const SAutomatonUse* use = Automaton();
        return use && use->tokens;
    }
    bool AutomatonReadsPattern() const
    {
        const SAutomatonUse* use = Automaton();
        return use && use->regex;
    }
    bool AutomatonReadsIgnored() const
    {
        const SAutomatonUse* use = Automaton();
        return use && use->ignore;
    }

    // Whether `Scan` from `at` would surely find nothing and change nothing,
    // so that a scan over several scanners may pass this one by: the parts
    // are as the automaton use was made for, the text to ignore in front was
    // passed by this scanner's own ignore part (`ignoreCursor`), no
    // inclusion and no runtime literal (`dynamicGiven`: the plug-in's
    // dynamic scanner is handed to the scan) can start here, and no token
    // begins with the byte at `at`. False where in doubt, and at the input's
    // end, where the end of input is found.
    bool FindsNothingAt(const C* at, const C* end, const CMV_LocalScanner<C>* ignoreCursor,
                        bool dynamicGiven) const
    {
        if constexpr (kByteInput) {
            const SAutomatonUse* const use = m_automaton.get();
            if (at == end || use == nullptr || m_engine != EScanEngine::Automaton ||
                !use->prepared || use->checked != CMV_PartChanges::Now())
                return false;
            if ((m_ignore != nullptr && ignoreCursor != m_ignore) ||
                (m_inclusion != nullptr && m_inclusion != this) ||
                (dynamicGiven && !m_dynamicTokens.empty()))
                return false;
            if (use->nothing) return true;
            return use->tokens && (!m_regex || use->regex) &&
                   use->tokens->FindsNothingAt(static_cast<uint8_t>(*at));
        } else {
            return false;
        }
    }

    // Whether a scan reads the plug-in's dynamic scanner: for runtime
    // literals of its own or of its inclusion scanner. One that reads none
    // may be handed no dynamic scanner.
    bool ReadsDynamic() const
    {
        return !m_dynamicTokens.empty() || (m_inclusion && m_inclusion != this);
    }

    const TokenSet& GetTokens() const { return m_tokens; }
    const DynamicTokenSet& GetDynamicTokens() const { return m_dynamicTokens; }
    int32_t GetInclusionNumber() const { return m_inclusionNumber; }
    bool GetTestAllLiterals() const { return m_testAllLiterals; }
    bool GetSeparated() const { return m_separated; }
    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }
    CMV_LocalScanner<C>* GetIgnorePart() const { return m_ignore; }
    CMV_LiteralScanner<C>* GetLiteralPart() const { return m_literal; }
    CMV_LocalScanner<C>* GetRegexPart() const { return m_regex; }

protected:
    // Every step of `Scan`, for every case; kept out of line so that the
    // common case stays small enough to be inlined where it is called.
    [[gnu::noinline]] bool ScanGeneral(CMV_Match<C>& match, const C* position, const C* end,
                                       int32_t& inclusion, EMatchKind previousKind,
                                       CMV_LocalScanner<C>*& ignoreCursor,
                                       CMV_DynamicScanner<C>* dynamic, TriedSet& tried) const
    {
        // Looked up once per call: the parts cannot change during it.
        const SAutomatonUse* const use = Automaton();
        CMV_LocalScanner<C>* const ignoreAtStart = ignoreCursor;
        if (inclusion == -1 &&
            ScanInclusion(match, position, end, inclusion, ignoreCursor, dynamic, tried))
            return true;
        while (SkipIgnored(use, match, end, ignoreCursor))
            if (ScanInclusion(match, position, end, inclusion, ignoreCursor, dynamic, tried))
                return true;
        if (previousKind == EMatchKind::None && ScanEof(match, end)) return true;
        const bool moved = ignoreCursor == nullptr || ignoreCursor != ignoreAtStart;
        if (ScanDynamic(match, end, moved, dynamic, tried)) return true;
        if constexpr (kByteInput) {
            if (use && use->tokens) {
                ScanByAutomaton(*use, match, end);
                return match.m_matched;
            }
        }
        if (m_literal) {
            if (m_testAllLiterals)
                m_literal->Scan(match, end, m_separated);
            else
                ScanLiterals(match, end);
        }
        if (m_regex) m_regex->Scan(match, end, false);
        return match.m_matched;
    }

    // The token of one pattern alternative, decided once from the regex part's
    // table: the first entry whose group surely took part, unless an entry
    // whose group may or may not take part comes first (then Boost decides).
    struct SAlternativeToken {
        int32_t group = 0;
        const symbol<C>* record = nullptr;
        bool decided = false;  // false: search with Boost and read its table
    };

    // How this scanner uses the automaton; made on first use, remade when a
    // part has changed since.
    struct SAutomatonUse {
        bool prepared = false;
        std::shared_ptr<const CMV_ScanAutomaton> tokens;  // literals and pattern; null: the parts
        std::shared_ptr<const CMV_ScanAutomaton> ignore;  // ignore pattern; null: the part
        const CMV_RegexScanner<C>* regex = nullptr;       // set when the pattern is in `tokens`
        // `regex`'s compiled pattern once an undecided token asked for it
        // (null before): it lives as long as the part, and a new one makes a
        // new use.
        mutable const boost::basic_regex<C>* pattern = nullptr;
        const CMV_RegexScanner<C>* emptyRegex = nullptr;  // a part without pattern, watched
        const CMV_IgnoreScanner<C>* ignorePart =
            nullptr;  // set when `ignore` or the table serves it
        // An ignore part of characters, read here without a call through the part.
        bool ignoreByTable = false;
        std::array<bool, 256> ignoreTable{};     // byte -> ignorable
        std::vector<const symbol<C>*> literals;  // record per automaton literal
        // Per first byte: the literal that this byte alone is, where the
        // automaton answers so without a pass (`OneByteLiteral`); -1 none.
        std::array<int16_t, 256> oneByte = NoOneByteLiterals();
        std::vector<SAlternativeToken> alternatives;  // token per automaton alternative
        uint32_t literalGeneration = 0;               // the parts' generations when made
        uint32_t regexGeneration = 0;
        uint32_t ignoreGeneration = 0;
        // The part-change count when the parts were last found up to date; 0: never.
        uint64_t checked = 0;
        // Whether the automaton reads every part, the ignore part by its table
        // (`Scan`'s short way), and that count while it may be taken; 0: not.
        bool shortWay = false;
        // No part can find a token (no admissible literal, no pattern): a
        // scan ends after the ignored text and the end-of-input test.
        bool nothing = false;
        uint64_t shortWayChecked = 0;
        CMV_LocalScanner<C>* shortWayIgnore = nullptr;  // the ignore part it was made for
    };

    // The automaton use, prepared when due; null when the Boost engine is chosen.
    const SAutomatonUse* Automaton() const
    {
        if (m_engine != EScanEngine::Automaton) return nullptr;
        if (!m_automaton) m_automaton = std::make_unique<SAutomatonUse>();
        SAutomatonUse& use = *m_automaton;
        // The parts are asked only when some part has changed since the last look.
        if (!use.prepared || (use.checked != CMV_PartChanges::Now() && OutOfDate())) Prepare();
        use.checked = CMV_PartChanges::Now();
        use.shortWayChecked = use.shortWay ? use.checked : 0;
        return &use;
    }

    bool OutOfDate() const
    {
        const SAutomatonUse& use = *m_automaton;
        return (m_literal && m_literal->Generation() != use.literalGeneration) ||
               (use.regex && use.regex->Generation() != use.regexGeneration) ||
               (use.ignorePart && use.ignorePart->Generation() != use.ignoreGeneration) ||
               (use.emptyRegex && use.emptyRegex->Generation() != use.regexGeneration);
    }

    // A derived part may scan its own way: only the runtime's own classes,
    // and derived parts that declare they scan as their base, are replaced.
    template <class Part, class Base>
    static const Part* ExactPart(const Base* part)
    {
        if (!part) return nullptr;
        if (typeid(*part) == typeid(Part)) return static_cast<const Part*>(part);
        const auto* derived = dynamic_cast<const Part*>(part);
        return derived && dynamic_cast<const CMV_ScansAsBase*>(part) ? derived : nullptr;
    }

    // The automaton reads bytes: wide-character instances keep their parts.
    static constexpr bool kByteInput = sizeof(C) == 1;

    void Prepare() const
    {
        *m_automaton = SAutomatonUse();
        m_automaton->prepared = true;
        if constexpr (kByteInput) {
            PrepareIgnore();
            PrepareTokens();
            SAutomatonUse& use = *m_automaton;
            use.shortWay = (use.tokens || use.nothing) && (!m_ignore || use.ignoreByTable) &&
                           (!m_regex || use.regex || use.nothing);
            use.shortWayIgnore = m_ignore;
        }
    }

    void PrepareIgnore() const
    {
        if constexpr (kByteInput) {
            SAutomatonUse& use = *m_automaton;
            const auto* part = ExactPart<CMV_IgnoreScanner<C>>(m_ignore);
            if (!part) return;
            if (!part->HasPattern()) {
                for (const C c : part->GetChars())
                    use.ignoreTable[static_cast<unsigned char>(c)] = true;
                use.ignoreByTable = true;
                use.ignorePart = part;
                use.ignoreGeneration = part->Generation();
                return;
            }
            SAutomatonSource source;
            // The text alone keys the automaton: a pattern not compiled yet stays so.
            source.pattern = part->PatternText();
            source.flags = part->GetSyntaxFlags();
            use.ignore = CMV_ScanAutomaton::Obtain(source);
            if (!use.ignore) return;
            use.ignorePart = part;
            use.ignoreGeneration = part->Generation();
        }
    }

    void PrepareTokens() const
    {
        if constexpr (kByteInput) {
            SAutomatonUse& use = *m_automaton;
            SAutomatonSource source;
            std::vector<const symbol<C>*> records;
            if (m_literal) {
                use.literalGeneration = m_literal->Generation();
                if (m_testAllLiterals && !ExactPart<CMV_LiteralScanner<C>>(m_literal)) return;
                if (const auto* tree = m_literal->GetTree()) {
                    source.literalsIgnoreCase = tree->IgnoresCase();
                    tree->ForEachText([&](std::basic_string_view<C> text, const symbol<C>* record) {
                        if (!m_testAllLiterals && m_tokens.count(record->id) == 0) return;
                        source.literals.emplace_back(text.begin(), text.end());
                        records.push_back(record);
                    });
                }
            }
            const auto* regex = ExactPart<CMV_RegexScanner<C>>(m_regex);
            std::shared_ptr<const CMV_ScanAutomaton> tokens;
            if (regex && regex->HasPattern()) {
                SAutomatonSource withPattern = source;
                // The text alone keys the automaton: a pattern not compiled
                // yet (a reader's) stays so until a token's groups need it.
                withPattern.pattern = regex->PatternText();
                withPattern.flags = regex->GetSyntaxFlags();
                bool fromImage = false;
                tokens = CMV_ScanAutomaton::Obtain(withPattern, &fromImage);
                if (tokens && !fromImage &&
                    tokens->Groups() != static_cast<int32_t>(regex->GetPattern()->mark_count()))
                    tokens = nullptr;
                if (tokens) {
                    use.regex = regex;
                    use.regexGeneration = regex->Generation();
                    DecideAlternatives(*tokens, *regex);
                }
            }
            // A position that admits no token at all (a rule's end, whose
            // tokens the enclosing rules' scanners read) needs no pass.
            const bool noLiteral = !m_literal || (!m_testAllLiterals && records.empty());
            if (!tokens && noLiteral && (!m_regex || (regex && !regex->HasPattern()))) {
                use.nothing = true;
                use.emptyRegex = regex;
                if (regex) use.regexGeneration = regex->Generation();
            }
            // The literals alone, with the regex part running by itself.
            if (!tokens && m_literal) tokens = CMV_ScanAutomaton::Obtain(source);
            if (!tokens) return;
            use.tokens = std::move(tokens);
            use.literals = std::move(records);
            for (std::size_t b = 0; b < use.oneByte.size(); ++b) {
                const int32_t literal =
                    use.tokens->OneByteLiteral(static_cast<uint8_t>(b), m_separated);
                if (literal >= 0 && literal <= INT16_MAX)
                    use.oneByte[b] = static_cast<int16_t>(literal);
            }
        }
    }

    static std::array<int16_t, 256> NoOneByteLiterals()
    {
        std::array<int16_t, 256> none{};
        none.fill(-1);
        return none;
    }

    void DecideAlternatives(const CMV_ScanAutomaton& automaton,
                            const CMV_RegexScanner<C>& regex) const
    {
        const int32_t groups = automaton.Groups();
        for (const auto& alternative : automaton.Alternatives()) {
            SAlternativeToken token;
            token.decided = true;
            for (const auto& [group, record] : regex.GetPairs().Entries()) {
                if (group < 0 || group > groups) continue;  // outside the results: never matched
                const auto& sure = alternative.surelyMatched;
                if (group == 0 || std::find(sure.begin(), sure.end(), group) != sure.end()) {
                    token.group = group;
                    token.record = record;
                    break;
                }
                if (group >= alternative.groupsBegin && group < alternative.groupsEnd) {
                    token.decided = false;
                    break;
                }
            }
            m_automaton->alternatives.push_back(token);
        }
    }

    // `SkipIgnored` with the automaton use (null: none) already looked up.
    bool SkipIgnored(const SAutomatonUse* use, CMV_Match<C>& match, const C* end,
                     CMV_LocalScanner<C>*& ignoreCursor) const
    {
        if (!m_ignore || ignoreCursor == m_ignore) return false;
        ignoreCursor = m_ignore;
        if constexpr (kByteInput) {
            if (use) {
                if (use->ignore) {
                    const int32_t length = use->ignore->Longest(match.m_begin, end);
                    if (length <= 0) return false;
                    match.m_begin += length;
                    return true;
                }
                if (use->ignoreByTable) {
                    const C* const start = match.m_begin;
                    match.m_begin = SkipByTable(use->ignoreTable.data(), start, end);
                    return match.m_begin != start;
                }
            }
        }
        return m_ignore->Scan(match, end, false);
    }

    // The literal and regex steps of `Scan`, from one pass of the automaton;
    // each step replaces the held match by the same rule as its part.
    void ScanByAutomaton(const SAutomatonUse& use, CMV_Match<C>& match, const C* end) const
    {
        if constexpr (kByteInput) {
            CMV_ScanAutomaton::SResult found;
            use.tokens->Scan(match.m_begin, end, m_separated, found);
            if (m_literal && found.literal >= 0) {
                const int32_t length = found.literalLength;
                // The literal part's own scan keeps an equal or longer literal;
                // the admissible step keeps a longer match, or an equal one of
                // kind Literal.
                const bool keep =
                    m_testAllLiterals
                        ? match.m_matched && length <= match.m_length &&
                              match.m_kind <= EMatchKind::Literal
                        : match.m_matched &&
                              (length < match.m_length ||
                               (length == match.m_length && match.m_kind <= EMatchKind::Literal));
                if (!keep) {
                    match.m_matched = true;
                    match.m_length = length;
                    match.m_kind = EMatchKind::Literal;
                    match.m_symbol = use.literals[found.literal];
                    match.m_skipNo = -1;
                }
            }
            if (!m_regex) return;
            if (!use.regex) {
                m_regex->Scan(match, end, false);
                return;
            }
            const int32_t length = found.patternLength;
            if (length < 0) return;
            if (match.m_matched && (length < match.m_length || (length == match.m_length &&
                                                                match.m_kind <= EMatchKind::Regex)))
                return;
            TakePatternMatch(use, found, match, end);
        }
    }

    static void TakeLiteral(CMV_Token<C>& token, const C* at, int32_t length,
                            const symbol<C>* record)
    {
        token.m_begin = at;
        token.m_matched = true;
        token.m_length = length;
        token.m_kind = EMatchKind::Literal;
        token.m_symbol = record;
        token.m_skipNo = -1;
    }

    // The group and record of the pattern's match at `at` that the automaton
    // found; `owe` notes the search its groups are read by, the Perl way
    // (`ReadGroups`), when they are asked for. Throws when the match names
    // no token.
    template <class Owe>
    [[gnu::always_inline]] std::pair<int32_t, const symbol<C>*> PatternToken(
        const SAutomatonUse& use, const CMV_ScanAutomaton::SResult& found, const C* at,
        const C* end, typename CMV_Match<C>::Results& scratch, Owe&& owe) const
    {
        const SAlternativeToken& token = use.alternatives[found.alternative];
        int32_t group = token.group;
        const symbol<C>* record = token.record;
        const char* const failureText = CMV_RegexScanner<C>::kFailureText;
        // Boost reads the sub-matches within the length decided here
        // only: the text behind cannot make it give up.
        const C* const spanEnd = at + found.patternLength;
        if (!token.decided) {
            // Compiled at the first token that needs it, not when the
            // automaton was made.
            const boost::basic_regex<C>* pattern = use.pattern;
            if (!pattern) pattern = use.pattern = use.regex->GetPattern();
            SearchSpan(at, at, spanEnd, end, scratch, *pattern, failureText);
            std::tie(group, record) = use.regex->FirstGroup(scratch);
        }
        // The part, not its pattern: a part whose pattern waits for its
        // first use stays uncompiled until the token's groups are read.
        owe(use.regex, spanEnd, end, failureText);
        if (!record || record->id == kTokenUnrecognized) ThrowTokenNotFound();
        return {group, record};
    }

    // The pattern's match found by the automaton becomes the token.
    void TakePatternMatch(const SAutomatonUse& use, const CMV_ScanAutomaton::SResult& found,
                          CMV_Match<C>& match, const C* end) const
    {
        if constexpr (kByteInput) {
            const auto [group, record] =
                PatternToken(use, found, match.m_begin, end, match.m_subMatches,
                             [&match](const CMV_RegexScanner<C>* part, const C* spanEnd,
                                      const C* inputEnd, const char* failureText) {
                                 match.OweSubMatches(part, spanEnd, inputEnd, failureText);
                             });
            match.m_matched = true;
            match.m_length = found.patternLength;
            match.m_kind = EMatchKind::Regex;
            match.m_symbol = record;
            match.m_group = group;
        }
    }

    CMV_LocalScanner<C>* m_ignore;       // ignore part, not owned, may be null
    CMV_LiteralScanner<C>* m_literal;    // literal part, not owned, may be null
    CMV_LocalScanner<C>* m_regex;        // regex part, not owned, may be null
    CMV_Scanner* m_inclusion = nullptr;  // whose match starts an inclusion; not owned, may be null
    int32_t m_inclusionNumber;           // reported when the inclusion scanner matches; -1 for none
    TokenSet m_tokens;                   // admissible token numbers for the literal part
    DynamicTokenSet m_dynamicTokens;     // placeholder tokens whose runtime literals count here
    bool m_testAllLiterals;              // the literal part may match any of its literals
    uint32_t m_syntaxFlags;              // kept for subclasses; not read while scanning
    bool m_separated;                    // whole-word test for literal matches
    EScanEngine m_engine = EScanEngine::Automaton;
    // A cache of what the parts hold, so it may change in a const scan; the
    // runtime has no threads. Made at the first scan: a compile makes tens of
    // thousands of scanners that it never scans with, and the cache's tables
    // would be most of their size.
    mutable std::unique_ptr<SAutomatonUse> m_automaton;
};

}  // namespace morva
