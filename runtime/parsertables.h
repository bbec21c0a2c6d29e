// The scanner tables of a generated parser.
//
// A generated parser carries no scanner objects, only tables: the pattern
// texts of its ignore, regex and skip scanners, the literal token lists, the
// (group, token) pair lists and the composed scanners of its parse positions
// by part indexes. Its constructor feeds them, in order, to these operations,
// which build and own the scanners; the parser base (`CMV_Parser`) derives
// from this class. Every scanner made here starts with kDefaultSyntaxFlags,
// plus kIcaseSyntaxFlag when it ignores case.
// Invariants: part lists only grow until `DeleteScanners`; a composed scanner
// only refers to parts of these lists; every index handed in is checked, and
// one out of range raises the message "scanner index out of range".
// Ownership: all parts and composed scanners belong to the tables and die with
// them or with `DeleteScanners`; symbol records belong to the token lookup.
// Not the engine's scanner construction, which builds its scanners itself.
#pragma once

#include <cassert>
#include <cstdint>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/ignorescanner.h"
#include "runtime/regexscanner.h"
#include "runtime/scanner.h"
#include "runtime/skipscanner.h"
#include "runtime/tablelists.h"

namespace morva {

template <class C>
class CMV_ParserTables {
public:
    CMV_ParserTables() = default;
    CMV_ParserTables(const CMV_ParserTables&) = delete;
    CMV_ParserTables& operator=(const CMV_ParserTables&) = delete;
    ~CMV_ParserTables() { DeleteScanners(); }

    void SetTokenLookup(SymbolLookup<C> lookup) { m_lookup = lookup; }
    SymbolLookup<C> GetTokenLookup() const { return m_lookup; }

    // With `isRegex` the text is the ignore pattern; otherwise its characters
    // are the ignorable ones.
    void AddIgnoreScanner(const C* text, bool isRegex)
    {
        auto scanner = std::make_unique<CMV_IgnoreScanner<C>>();
        if (isRegex)
            scanner->SetRegex(text);
        else
            scanner->SetChars(text);
        m_ignoreScanners.push_back(std::move(scanner));
    }

    // As AddIgnoreScanner with a pattern, compiled when first asked for:
    // for a fixed pattern known to be sound whose reader scans instead.
    void AddIgnoreScannerWhenUsed(const C* pattern)
    {
        auto scanner = std::make_unique<CMV_IgnoreScanner<C>>();
        scanner->SetRegexWhenUsed(pattern);
        m_ignoreScanners.push_back(std::move(scanner));
    }

    // `unused` is kept for the generated parsers, which pass true.
    void AddLiteralScanner(bool ignoreCase, bool /*unused*/)
    {
        m_literalScanners.push_back(std::make_unique<CMV_LiteralScanner<C>>(ignoreCase));
    }

    void AddLiteralTokens(int32_t index, const char* tokenList)
    {
        CMV_LiteralScanner<C>& scanner = *At(m_literalScanners, index);
        ForEachTokenNumber(tokenList, [&](int32_t number) { scanner.AddSymbol(Lookup(number)); });
    }

    void AddRegexScanner(const C* pattern, bool ignoreCase, bool separated)
    {
        auto scanner = std::make_unique<CMV_RegexScanner<C>>(ignoreCase, separated);
        scanner->SetRegex(pattern);
        m_regexScanners.push_back(std::move(scanner));
    }

    // As AddRegexScanner, but the pattern is compiled at the first use of a
    // scanner made with the part: for fixed patterns known to be sound.
    void AddRegexScannerWhenUsed(const C* pattern, bool ignoreCase, bool separated)
    {
        auto scanner = std::make_unique<CMV_RegexScanner<C>>(ignoreCase, separated);
        scanner->SetRegexWhenUsed(pattern);
        m_regexScanners.push_back(std::move(scanner));
    }

    void AddRegexTokens(int32_t index, const char* pairList)
    {
        CMV_RegexScanner<C>& scanner = *At(m_regexScanners, index);
        for (const auto& [group, number] : GroupPairs(pairList))
            scanner.AddGroupSymbol(group, Lookup(number));
    }

    void AddSkipScanner(const C* pattern, int32_t skipNumber, bool ignoreCase, bool separated,
                        bool noFailAlt)
    {
        const std::basic_string_view<C> text(pattern);
        auto scanner = std::make_unique<CMV_SkipScanner<C>>(std::basic_string_view<C>(), skipNumber,
                                                            ignoreCase, separated, noFailAlt);
        scanner->SetRegex(text);
        m_skipScanners.push_back(std::move(scanner));
    }

    // As AddSkipScanner, but the pattern is compiled at the part's first
    // scan: for fixed patterns known to be sound that a run may never use.
    void AddSkipScannerWhenUsed(const C* pattern, int32_t skipNumber, bool ignoreCase,
                                bool separated, bool noFailAlt)
    {
        auto scanner = std::make_unique<CMV_SkipScanner<C>>(std::basic_string_view<C>(), skipNumber,
                                                            ignoreCase, separated, noFailAlt);
        scanner->SetRegexWhenUsed(std::basic_string_view<C>(pattern));
        m_skipScanners.push_back(std::move(scanner));
    }

    void AddSkipTokens(int32_t index, const char* pairList)
    {
        CMV_SkipScanner<C>& scanner = *At(m_skipScanners, index);
        for (const auto& [group, number] : GroupPairs(pairList))
            scanner.AddGroupSymbol(group, Lookup(number));
    }

    // Makes the composed-scanner table with `count` empty slots.
    void InitScanners(int32_t count)
    {
        m_scanners.clear();
        m_scanners.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        m_scannerCount = count;
    }

    // Makes composed scanner `index` from the parts at the given list indexes
    // (negative: no such part). A slot filled before is replaced.
    void AddScanner(int32_t index, bool ignoreCase, bool separated, bool testAllLiterals,
                    int32_t ignoreIndex, int32_t literalIndex, int32_t regexIndex,
                    int32_t inclusionNumber)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= m_scanners.size())
            ThrowIndexOutOfRange();
        auto scanner = std::make_unique<CMV_Scanner<C>>(
            OptionalAt(m_ignoreScanners, ignoreIndex), OptionalAt(m_literalScanners, literalIndex),
            OptionalAt(m_regexScanners, regexIndex), testAllLiterals, separated, ignoreCase,
            inclusionNumber);
        m_scanners[index] = std::move(scanner);
    }

    void AddScannerTokens(int32_t index, const char* tokenList)
    {
        CMV_Scanner<C>* scanner = GetScanner(index);
        if (!scanner) ThrowIndexOutOfRange();
        ForEachTokenNumber(tokenList, [scanner](int32_t number) { scanner->AddToken(number); });
    }

    // Deletes every scanner; the composed-scanner table becomes none, its
    // count stays. May be called any number of times.
    void DeleteScanners()
    {
        m_scanners.clear();
        m_scanners.shrink_to_fit();
        m_ignoreScanners.clear();
        m_literalScanners.clear();
        m_regexScanners.clear();
        m_skipScanners.clear();
    }

    // Runs a generated parser's table construction as one guarded block: on
    // any failure every scanner made so far is deleted and a plain message
    // (kind 0) is thrown: a copy of a runtime message, the text of a standard
    // exception, or "parser creation failed".
    template <class Build>
    void BuildTables(Build build)
    {
        try {
            build();
        } catch (const CMV_Message& message) {
            DeleteScanners();
            throw CMV_Message(message);
        } catch (const std::exception& error) {
            DeleteScanners();
            throw CMV_Message(error.what(), EMessageKind::Message);
        } catch (...) {
            DeleteScanners();
            throw CMV_Message("parser creation failed", EMessageKind::Message);
        }
    }

    // Composed scanner `index`; null for a negative index or an empty slot.
    CMV_Scanner<C>* GetScanner(int32_t index) const
    {
        if (index < 0) return nullptr;
        if (static_cast<std::size_t>(index) >= m_scanners.size()) ThrowIndexOutOfRange();
        return m_scanners[index].get();
    }
    CMV_SkipScanner<C>* GetSkipScanner(int32_t index) const
    {
        return OptionalAt(m_skipScanners, index);
    }
    CMV_IgnoreScanner<C>* GetIgnoreScanner(int32_t index) const
    {
        return OptionalAt(m_ignoreScanners, index);
    }
    CMV_LiteralScanner<C>* GetLiteralScanner(int32_t index) const
    {
        return OptionalAt(m_literalScanners, index);
    }
    CMV_RegexScanner<C>* GetRegexScanner(int32_t index) const
    {
        return OptionalAt(m_regexScanners, index);
    }
    int32_t GetScannerCount() const { return m_scannerCount; }
    bool HasScannerTable() const { return !m_scanners.empty(); }
    int32_t IgnoreScannerCount() const { return static_cast<int32_t>(m_ignoreScanners.size()); }
    int32_t LiteralScannerCount() const { return static_cast<int32_t>(m_literalScanners.size()); }
    int32_t RegexScannerCount() const { return static_cast<int32_t>(m_regexScanners.size()); }
    int32_t SkipScannerCount() const { return static_cast<int32_t>(m_skipScanners.size()); }

protected:
    [[noreturn]] static void ThrowIndexOutOfRange()
    {
        throw CMV_Message("scanner index out of range", EMessageKind::Message);
    }

    // The element at `index` of a part list; out of range is a fault of the tables.
    template <class T>
    static T* At(const std::vector<std::unique_ptr<T>>& list, int32_t index)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) ThrowIndexOutOfRange();
        return list[index].get();
    }

    // The same, with a negative index meaning none.
    template <class T>
    static T* OptionalAt(const std::vector<std::unique_ptr<T>>& list, int32_t index)
    {
        return index < 0 ? nullptr : At(list, index);
    }

    const symbol<C>* Lookup(int32_t number) const
    {
        assert(m_lookup && "the token lookup is set before any token list");
        return m_lookup(number);
    }

    std::vector<std::unique_ptr<CMV_Scanner<C>>>
        m_scanners;              // composed scanners by number; empty: none
    int32_t m_scannerCount = 0;  // slots made by InitScanners
    std::vector<std::unique_ptr<CMV_IgnoreScanner<C>>> m_ignoreScanners;
    std::vector<std::unique_ptr<CMV_LiteralScanner<C>>> m_literalScanners;
    std::vector<std::unique_ptr<CMV_RegexScanner<C>>> m_regexScanners;
    std::vector<std::unique_ptr<CMV_SkipScanner<C>>> m_skipScanners;
    SymbolLookup<C> m_lookup = nullptr;  // token number to record; set by the generated parser
};

}  // namespace morva
