// The node classes' virtual operations in their binding order: a plug-in or
// peer built against the node classes reaches them by their slots, so the
// run form, the single step and the dispatch form of `Step` stand next to
// each other at fixed slots, and the terminals' progress question follows
// the last operation of the base class.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "grammar/engineabstr.h"
#include "grammar/production.h"
#include "grammar/production_alt.h"
#include "grammar/production_t.h"

namespace {

// The slot of a virtual operation in its class's table, read from the
// pointer to it: under the Itanium ABI that pointer holds the operation's
// byte offset in the table plus one.
template <class Member>
std::ptrdiff_t Slot(Member member)
{
    static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "Itanium member pointer");
    std::ptrdiff_t words[2] = {0, 0};
    std::memcpy(words, &member, sizeof words);
    const auto pointer = static_cast<std::ptrdiff_t>(sizeof(void*));
    EXPECT_EQ(words[0] % pointer, 1) << "not a virtual operation";
    return (words[0] - 1) / pointer;
}

using RunStep = itp::CVariable (CProduction::*)(CMVStepState&, itp::CScopeBase*, bool);
using SingleStep = itp::CVariable (CProduction::*)(CMVStepState&, CProduction*&, CProduction*&,
                                                   bool);
using DispatchStep = SEngineStepResult (CProduction::*)(CEngineAbstr&);

TEST(VirtualSlots, TheThreeStepFormsStandTogetherWithTheSingleStepAt127)
{
    const std::ptrdiff_t single = Slot(static_cast<SingleStep>(&CProduction::Step));
    EXPECT_EQ(single, 127);
    EXPECT_EQ(Slot(static_cast<RunStep>(&CProduction::Step)), single - 1);
    EXPECT_EQ(Slot(static_cast<DispatchStep>(&CProduction::Step)), single + 1);
    EXPECT_EQ(Slot(&CProduction::ExecuteReturn), single + 2);
    // A kind's own single step overrides the same slot.
    using AltSingleStep =
        itp::CVariable (CProduction_ALT::*)(CMVStepState&, CProduction*&, CProduction*&, bool);
    EXPECT_EQ(Slot(static_cast<AltSingleStep>(&CProduction_ALT::Step)), single);
}

TEST(VirtualSlots, TheTerminalsProgressQuestionFollowsTheBaseClassesLastOperationAt137)
{
    const std::ptrdiff_t progress = Slot(&CProduction_T::ProgressStep);
    EXPECT_EQ(progress, 137);
    EXPECT_EQ(Slot(&CProduction::CheckNodeTypes), progress - 1);
}

}  // namespace
