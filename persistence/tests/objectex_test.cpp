/*
 * Checks the persistence exception: its code selects the fixed text that what() answers, while the
 * message given at construction is kept apart. Explain passes both to a receiver, for which a
 * small recording class stands in. Copies keep code and message.
 */
#include "persistence/objectex.h"

#include <gtest/gtest.h>

namespace {
class CRecordingReceiver : public CExplainReceiver {
public:
    void Receive(const std::string& text, int32_t number) override
    {
        m_text = text;
        m_number = number;
    }
    std::string m_text;
    int32_t m_number = 0;
};
}  // namespace

TEST(ObjectExTest, WhatAnswersTheCodeTextOnly)
{
    // Codes 0 to 9 have texts of their own; 10 and the out-of-range -1 share the last one.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "Ok"},
        {1, "bad version"},
        {2, "cannot create dynamically"},
        {3, "string size exceeds maximum size"},
        {4, "file error"},
        {5, "file corrupt"},
        {6, "internal error"},
        {7, "cannot read CSerObject containing container element"},
        {8, "cannot write CSerObject containing container element"},
        {9, "serialize error"},
        {10, "unexpected CSerObject exception"},
        {-1, "unexpected CSerObject exception"},
    };
    for (const auto& [code, text] : cases) {
        CObjectEx e(static_cast<CObjectEx::ECode>(code), "detail");
        EXPECT_STREQ(e.what(), text) << code;
        EXPECT_EQ(e.GetMessage(), "detail");
    }
}

TEST(ObjectExTest, ExplainJoinsMessageAndCodeText)
{
    CRecordingReceiver receiver;
    CObjectEx(CObjectEx::ECode::CannotCreate, "Type: X").Explain(receiver);
    // The two texts are joined with nothing between them, message first.
    EXPECT_EQ(receiver.m_text, "Type: Xcannot create dynamically");
    // The number handed over is 1, not the code, which is 2 for this text.
    EXPECT_EQ(receiver.m_number, 1);
}

TEST(ObjectExTest, CopyKeepsCodeAndMessageAndIsACWhatError)
{
    // Of the 300 characters, GetMessage must return exactly kMaxWhatLength.
    const CObjectEx original(CObjectEx::ECode::FileCorrupt, std::string(300, 'm'));
    CObjectEx copy = original;  // NOLINT(performance-unnecessary-copy-initialization): tested
    EXPECT_EQ(copy.GetCode(), CObjectEx::ECode::FileCorrupt);
    EXPECT_EQ(copy.GetMessage().size(), CWhatError::kMaxWhatLength);
    const CWhatError& base = copy;
    EXPECT_STREQ(base.what(), "file corrupt");
}
