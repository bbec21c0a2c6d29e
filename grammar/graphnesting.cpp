/*
 * Keeps one nesting count per thread that the guards raise or reset on entry and put back on exit,
 * so they must end in the reverse order of their making.
 */
#include "grammar/graphnesting.h"

#include <cstddef>

#include "foundation/limits.h"
#include "foundation/whaterror.h"

namespace {
// Per thread: see the header.
thread_local int g_depth = 0;  // levels entered now on this thread

const utl::SDepthLimit kGraphNesting{"production graph nested too deeply", limits::kMaxGraphNesting,
                                     limits::kStackReserve};
}  // namespace

CGraphNestingGuard::CGraphNestingGuard()
    : m_level(g_depth, kGraphNesting, [](const std::string& text) { throw CWhatError(text); })
{}

CGraphNestingLevels::CGraphNestingLevels(int levels) : m_nLevels(levels)
{
    // The test comes before the addition because a constructor that throws runs no destructor to
    // take the levels back; a sum equal to the limit still passes.
    if (static_cast<std::size_t>(g_depth) + static_cast<std::size_t>(levels) >
        kGraphNesting.maxDepth)
        throw CWhatError(kGraphNesting.Text());
    g_depth += levels;
}

CGraphNestingLevels::~CGraphNestingLevels() { g_depth -= m_nLevels; }

int GraphNestingDepth() { return g_depth; }

void RefuseGraphNesting() { throw CWhatError(kGraphNesting.Text()); }

CCalledRuleGuard::CCalledRuleGuard() : m_nCallerDepth(g_depth)
{
    if (utl::StackBytesLeft() < limits::kStackReserve)
        throw CWhatError(utl::StackLimitText("calls of productions nested too deeply"));
    // With the caller at 7, the body counts from 0 and the destructor puts 7 back, whatever the
    // count is by then.
    g_depth = 0;
}

CCalledRuleGuard::~CCalledRuleGuard() { g_depth = m_nCallerDepth; }

int& CHeldGraphNesting::Counter() { return g_depth; }

CHeldGraphNesting::EStack CHeldGraphNesting::MeasureStack()
{
    return utl::StackBytesLeft() < limits::kStackReserve ? EStack::kLow : EStack::kEnough;
}

void CHeldGraphNesting::RefuseAt(int depth)
{
    throw CWhatError(kGraphNesting.TextAt(static_cast<std::size_t>(depth)));
}

void CHeldGraphNesting::RefuseCall()
{
    throw CWhatError(utl::StackLimitText("calls of productions nested too deeply"));
}
