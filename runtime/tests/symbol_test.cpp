/*
 * Compares the fixed rows of the test symbol table, then the static EOF and EPS records, with
 * expected values.
 */
#include "runtime/symbol.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/tests/runtime_fixture.h"

using namespace morva;

TEST(SymbolTest, FixedRowsAndStaticRecords)
{
    // Indexed by token id, so the order matters and kFixedTokenCount must not exceed seven.
    const char* names[] = {"unrecognized", "EOF", "EPS", "ANY", "EXIT_OK", "EXIT_ERR", "BREAK"};
    for (int32_t id = 0; id < kFixedTokenCount; ++id) {
        const symbol<char>* row = morva_test::LookupTestSymbol(id);
        EXPECT_EQ(row->id, id);
        EXPECT_FALSE(row->literal);
        EXPECT_STREQ(row->name, names[id]);
        EXPECT_EQ(row->groups, id == 0 ? 0 : 1);
        EXPECT_STREQ(row->text, id == kTokenEof ? "\\z" : "");
    }
    // Unlike the table's EOF row, a non-literal with text \z, the static record is a literal with
    // empty text.
    EXPECT_EQ(symbol<char>::EofSymbol.id, kTokenEof);
    EXPECT_TRUE(symbol<char>::EofSymbol.literal);
    EXPECT_STREQ(symbol<char>::EofSymbol.name, "EOF");
    EXPECT_STREQ(symbol<char>::EofSymbol.text, "");
    EXPECT_EQ(symbol<char>::EpsSymbol.id, kTokenEps);
    EXPECT_STREQ(symbol<char>::EpsSymbol.name, "EPS");
}
