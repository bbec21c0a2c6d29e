// Test-only: checks that hold for every message table, run over every id.
//
// `ExpectConsistentLanguages<T>` looks up each id of table class T in English
// and in German and expects a text in both with the same "%s"/"%u"/"%d"/"%f"
// markers in the same order, so that a caller fills either language alike,
// and expects a text empty in both languages or in neither.
// `ExpectTexts<T>` compares sample ids with their expected texts.
// `ExpectMissingOutside<T>` expects the missing-text marker for the ids just
// outside the table and for a language without a table.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "foundation/language.h"
#include "foundation/resstringfactory.h"
#include "tests/support/language_guard.h"

// The printf-style markers of a text, in order.
inline std::vector<std::string> MessageMarkers(const std::string& text)
{
    static const std::regex marker("%[sudf]");
    std::vector<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), marker), end; it != end; ++it)
        found.push_back(it->str());
    return found;
}

template <typename T>
void ExpectConsistentLanguages()
{
    CLanguageGuard language;
    for (int id = 0; id < T::kTextCount; ++id) {
        SetCurrentLanguage(ELanguage::English);
        const char* english = GetResCString<T>(id);
        SetCurrentLanguage(ELanguage::German);
        const char* german = GetResCString<T>(id);
        ASSERT_NE(english, nullptr) << T::kClassName << " id " << id;
        ASSERT_NE(german, nullptr) << T::kClassName << " id " << id;
        EXPECT_EQ(MessageMarkers(english), MessageMarkers(german))
            << T::kClassName << " id " << id << ": \"" << english << "\" / \"" << german << '"';
        EXPECT_EQ(*english == '\0', *german == '\0')
            << T::kClassName << " id " << id << ": \"" << english << "\" / \"" << german << '"';
    }
}

template <typename T>
void ExpectMissingOutside()
{
    CLanguageGuard language;
    const std::string missing = " [MISSING RESOURCE TEXT] ";
    for (ELanguage inTable : {ELanguage::English, ELanguage::German}) {
        SetCurrentLanguage(inTable);
        EXPECT_EQ(GetResString<T>(T::kTextCount), missing) << T::kClassName;
        EXPECT_EQ(GetResString<T>(-1), missing) << T::kClassName;
        EXPECT_EQ(GetResCString<T>(T::kTextCount), nullptr) << T::kClassName;
    }
    for (ELanguage noTable : {ELanguage::French, ELanguage::Latvian}) {
        SetCurrentLanguage(noTable);
        EXPECT_EQ(GetResString<T>(0), missing) << T::kClassName;
    }
}

// One id of a table with its expected English and German texts.
struct CMessageRow {
    int id;
    const char* english;
    const char* german;
};

template <typename T, std::size_t N>
void ExpectTexts(const CMessageRow (&rows)[N])
{
    CLanguageGuard language;
    for (const CMessageRow& row : rows) {
        SetCurrentLanguage(ELanguage::English);
        EXPECT_EQ(GetResString<T>(row.id), row.english) << T::kClassName << " id " << row.id;
        SetCurrentLanguage(ELanguage::German);
        EXPECT_EQ(GetResString<T>(row.id), row.german) << T::kClassName << " id " << row.id;
    }
}
