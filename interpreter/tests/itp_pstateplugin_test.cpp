// The interpreter's own parse-state plug-in, before any engine answers for
// it: it knows no name, and writes only to the stream it was given (asking
// for a stream it was not given throws).
#include <gtest/gtest.h>

#include <sstream>

#include "interpreter/itp_pstateplugin.h"
#include "runtime/message.h"

namespace {

TEST(ItpPStatePluginTest, ThePlainPlugInKnowsNoNameAndWritesOnlyToItsOwnStream)
{
    std::ostringstream stream;
    CItp_PStatePlugin with(false, &stream, nullptr, nullptr);
    EXPECT_EQ(&with.out(), &stream);
    CItp_PStatePlugin without(true, nullptr, nullptr, nullptr);
    EXPECT_THROW(without.out(), morva::CMV_Message);
    EXPECT_FALSE(without.IsElement("x"));
    EXPECT_FALSE(without.IsFunction("x"));
    EXPECT_FALSE(without.IsRValue("x"));
    EXPECT_FALSE(without.IsRValue("x", CItp_PStatePlugin::SVariableTag()));
    EXPECT_FALSE(without.HasParams("x"));
    EXPECT_EQ(without.GetType("x"), 0);
    EXPECT_FALSE(without.AddStartProdUsedByItp("x"));
    EXPECT_FALSE(without.AddUsedLookAheadStartProd("x"));
    EXPECT_FALSE(without.AddFuncUsedByItp("x"));
    EXPECT_FALSE(without.AddVarUsedByItp("x"));
}

}  // namespace
