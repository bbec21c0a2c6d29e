// Test-only: scanners built from token words, standing in for the scanner
// construction of the analysis.
//
// `CWordScanner` is an engine scanner (`CMVScanner`) that reads the given
// words as literal tokens, skipping blanks, tabs and line ends. Each word's
// token record has the word as its name and text, so messages about a found
// token show the word. `CWordTokens` holds the records of one test: make one,
// add the words with their token numbers, then ask it for scanners.
// Ownership: the token table owns its records and every scanner it made;
// nodes and parse states only borrow them. Keep the table alive while a
// parse state that used one of its scanners reads a token record.
// Not for engine code.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/mvscanner.h"
#include "runtime/ignorescanner.h"
#include "runtime/literalscanner.h"
#include "runtime/symbol.h"

class CWordScanner : public CMVScanner {
public:
    // Reads every word of `records`; the records must outlive the scanner.
    explicit CWordScanner(const std::vector<const morva::symbol<char>*>& records)
        : CMVScanner("words", nullptr), m_literals(false)
    {
        m_blanks.SetChars(" \t\r\n");
        for (const auto* record : records) {
            m_literals.AddSymbol(record);
            AddToken(record->id);
        }
        m_ignore = &m_blanks;
        m_literal = &m_literals;
    }

private:
    morva::CMV_IgnoreScanner<char> m_blanks;
    morva::CMV_LiteralScanner<char> m_literals;
};

class CWordTokens {
public:
    // Adds the token `word` with number `id` (at least the first free number, 7).
    void Add(const std::string& word, int32_t id)
    {
        m_texts.push_back(word);
        m_records.push_back(
            morva::symbol<char>{id, true, m_texts.back().c_str(), m_texts.back().c_str(), 1});
    }
    // A scanner that reads all words added so far.
    CWordScanner* Scanner()
    {
        std::vector<const morva::symbol<char>*> records;
        for (const auto& record : m_records) records.push_back(&record);
        m_scanners.push_back(std::make_unique<CWordScanner>(records));
        return m_scanners.back().get();
    }
    const morva::symbol<char>* Record(const std::string& word) const
    {
        for (const auto& record : m_records)
            if (word == record.name) return &record;
        return nullptr;
    }

private:
    std::deque<std::string> m_texts;            // names and texts of the records
    std::deque<morva::symbol<char>> m_records;  // stable addresses
    std::vector<std::unique_ptr<CWordScanner>> m_scanners;
};
