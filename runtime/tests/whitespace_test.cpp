// The runtime's white-space set and its agreement with the foundation's trim.
#include "runtime/whitespace.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/utltext.h"

TEST(WhitespaceTest, AssignsTheFourCharactersToTheCallersText)
{
    std::string chars = "old";
    EXPECT_EQ(&morva::SetWhitespaceChars(chars), &chars);
    EXPECT_EQ(chars, " \t\r\n");
    // The engine's traced trim removes exactly this set.
    for (int c = 0; c < 256; ++c) {
        const std::string one(1, static_cast<char>(c));
        EXPECT_EQ(utl::TrimCopy(one).empty(), chars.find(one) != std::string::npos) << c;
    }
}
