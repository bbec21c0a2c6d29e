#include "engine/parsestateplugin.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(ParseStatePlugin, WritesActionsOutputToTheGivenStreams)
{
    std::ostringstream out;
    std::wostringstream wout;
    std::vector<CToken*> tokens;
    CMVParseStatePlugin plugin(&out, &wout, &tokens, true);
    plugin.out() << "abc";
    plugin.WideOutput() << L"w";
    EXPECT_EQ(out.str(), "abc");
    EXPECT_EQ(wout.str(), L"w");
    EXPECT_EQ(plugin.DynamicTokens(), &tokens);
    EXPECT_TRUE(plugin.IgnoreCase());
    EXPECT_NO_THROW(plugin.Parse());
}

TEST(ParseStatePlugin, WithoutStreamsWritesToTheProcessOutputs)
{
    CMVParseStatePlugin plugin(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(&plugin.out(), &std::cout);
    EXPECT_EQ(&plugin.WideOutput(), &std::wcout);
}

}  // namespace
