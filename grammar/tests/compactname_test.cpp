// A node's generated name reads back as it was set, as a text and as a C
// string, also after it was set again, emptied or given a zero byte.
#include "grammar/compactname.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(CompactNameTest, ReadsBackWhatWasSet)
{
    const std::string kNames[] = {
        "x",
        "kw0_T0_of_R0",
        "Id_T123456_of_Production_With_A_Long_Name_99999",
        std::string("a\0b", 3),
        std::string(5000, 'n'),
    };
    CCompactName name;
    EXPECT_EQ(name.Str(), "");
    EXPECT_STREQ(name.CStr(), "");
    for (const std::string& text : kNames) {
        SCOPED_TRACE(text.size());
        name.Assign(text);
        EXPECT_EQ(name.Str(), text);
        EXPECT_EQ(std::strlen(name.CStr()), std::strlen(text.c_str()));
        EXPECT_EQ(std::memcmp(name.CStr(), text.c_str(), text.size() + 1), 0);
    }
    name.Assign("");
    EXPECT_EQ(name.Str(), "");
    EXPECT_STREQ(name.CStr(), "");
    name.Assign("again");
    name.Clear();
    EXPECT_EQ(name.Str(), "");
}

}  // namespace
