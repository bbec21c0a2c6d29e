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
#pragma once

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "runtime/dynamicscanner.h"
#include "runtime/literalscanner.h"

namespace morva {

template <class C>
class CMV_Scanner {
public:
    using TokenSet = std::set<int32_t>;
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
    {
    }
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
    bool Scan(CMV_Match<C>& match, const C* position, const C* end, int32_t& inclusion,
              EMatchKind previousKind, CMV_LocalScanner<C>*& ignoreCursor,
              CMV_DynamicScanner<C>* dynamic, TriedSet& tried) const
    {
        CMV_LocalScanner<C>* const ignoreAtStart = ignoreCursor;
        if (inclusion == -1 &&
            ScanInclusion(match, position, end, inclusion, ignoreCursor, dynamic, tried))
            return true;
        while (SkipIgnored(match, end, ignoreCursor))
            if (ScanInclusion(match, position, end, inclusion, ignoreCursor, dynamic, tried))
                return true;
        if (previousKind == EMatchKind::None && ScanEof(match, end)) return true;
        const bool moved = ignoreCursor == nullptr || ignoreCursor != ignoreAtStart;
        if (ScanDynamic(match, end, moved, dynamic, tried)) return true;
        if (m_literal) {
            if (m_testAllLiterals)
                m_literal->Scan(match, end, m_separated);
            else
                ScanLiterals(match, end);
        }
        if (m_regex) m_regex->Scan(match, end, false);
        return match.m_matched;
    }

    // Runs the ignore part unless the cursor names it already; answers
    // whether the token begin moved.
    bool SkipIgnored(CMV_Match<C>& match, const C* end, CMV_LocalScanner<C>*& ignoreCursor) const
    {
        if (!m_ignore || ignoreCursor == m_ignore) return false;
        ignoreCursor = m_ignore;
        return m_ignore->Scan(match, end, false);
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
    bool ScanDynamic(CMV_Match<C>& match, const C* end, bool moved,
                     CMV_DynamicScanner<C>* dynamic, TriedSet& tried) const
    {
        if (!dynamic || m_dynamicTokens.empty()) return match.m_matched;
        if (moved) tried.clear();
        const std::size_t triedBefore = tried.size();
        const auto untried = [&](int32_t number) {
            return !std::binary_search(tried.begin(), tried.begin() + triedBefore, number);
        };
        const bool anyUntried = triedBefore == 0 ||
                                std::any_of(m_dynamicTokens.begin(), m_dynamicTokens.end(), untried);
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

    void AddToken(int32_t tokenNumber) { m_tokens.insert(tokenNumber); }

    const TokenSet& GetTokens() const { return m_tokens; }
    const TokenSet& GetDynamicTokens() const { return m_dynamicTokens; }
    int32_t GetInclusionNumber() const { return m_inclusionNumber; }
    bool GetTestAllLiterals() const { return m_testAllLiterals; }
    bool GetSeparated() const { return m_separated; }
    uint32_t GetSyntaxFlags() const { return m_syntaxFlags; }
    CMV_LocalScanner<C>* GetIgnorePart() const { return m_ignore; }
    CMV_LiteralScanner<C>* GetLiteralPart() const { return m_literal; }
    CMV_LocalScanner<C>* GetRegexPart() const { return m_regex; }

protected:
    CMV_LocalScanner<C>* m_ignore;     // ignore part, not owned, may be null
    CMV_LiteralScanner<C>* m_literal;  // literal part, not owned, may be null
    CMV_LocalScanner<C>* m_regex;      // regex part, not owned, may be null
    CMV_Scanner* m_inclusion = nullptr;  // whose match starts an inclusion; not owned, may be null
    int32_t m_inclusionNumber;         // reported when the inclusion scanner matches; -1 for none
    TokenSet m_tokens;                 // admissible token numbers for the literal part
    TokenSet m_dynamicTokens;          // placeholder tokens whose runtime literals count here
    bool m_testAllLiterals;            // the literal part may match any of its literals
    uint32_t m_syntaxFlags;            // kept for subclasses; not read while scanning
    bool m_separated;                  // whole-word test for literal matches
};

}  // namespace morva
