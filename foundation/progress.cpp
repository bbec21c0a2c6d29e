/*
 * Supplies the progress object for runs without a display. Each CProgress_CL method hands Traced
 * its name and a lambda that captures nothing, so arguments are dropped and results are constants.
 * No call affects a later one, so the methods need no particular order. One instance, built by the
 * Loki holder on first use, serves all callers of CommandLineRunProgress.
 */
#include "foundation/progress.h"

#include <loki/Singleton.h>

#include "foundation/trace.h"

namespace {
using CProgressHolder = Loki::SingletonHolder<CProgress_CL>;
}  // namespace

CProgressAbstr::~CProgressAbstr() = default;
// Not pure, so a display with nothing to open or shut need not override these two.
void CProgressAbstr::Show() {}
void CProgressAbstr::Close() {}

CProgress_CL::CProgress_CL()
{
    Traced("CProgress_CL::CProgress_CL()", trace::kMethod, [] {});
}

CProgress_CL::~CProgress_CL()
{
    Traced("CProgress_CL::~CProgress_CL()", trace::kMethod, [] {});
}

void CProgress_CL::SetCaption(const std::string&)
{
    Traced("CProgress_CL::SetCaption", trace::kMethod, [] {});
}

void CProgress_CL::RefreshTotalProcTitle(const std::string&)
{
    Traced("CProgress_CL::RefreshTotalProcTitle", trace::kMethod, [] {});
}

void CProgress_CL::SetUseOnlyTotalPosition(bool)
{
    Traced("CProgress_CL::SetUseOnlyTotalPosition", trace::kMethod, [] {});
}

bool CProgress_CL::GetContinue() const
{
    return Traced("CProgress_CL::GetContinue() const", trace::kMethod, [] { return true; });
}

bool CProgress_CL::TestContinue()
{
    return Traced("CProgress_CL::TestContinue()", trace::kMethod, [] { return true; });
}

bool CProgress_CL::Step(int32_t)
{
    return Traced("CProgress_CL::Step()", trace::kMethod, [] { return true; });
}

void CProgress_CL::SetReady()
{
    Traced("CProgress_CL::SetReady()", trace::kMethod, [] {});
}

void CProgress_CL::FreezeMin()
{
    Traced("CProgress_CL::FreezeMin()", trace::kMethod, [] {});
}

bool CProgress_CL::IsRunning()
{
    // True even before the first Step and after SetReady or Close, as no state is tracked.
    return Traced("CProgress_CL::IsRunning()", trace::kMethod, [] { return true; });
}

int32_t CProgress_CL::GetTotalMax()
{
    // A constant zero, not a measured maximum: a caller that divides by it must test for zero
    // first.
    return Traced("CProgress_CL::GetTotalMax()", trace::kMethod, [] { return int32_t{0}; });
}

void CProgress_CL::SetContinuePtr(ContinueFn)
{
    // The function is neither stored nor called, so installing one here cannot stop a run.
    Traced("CProgress_CL::SetContinuePtr()", trace::kMethod, [] {});
}

void CProgress_CL::SetAbortCaption(const std::string&)
{
    Traced("CProgress_CL::SetAbortCaption", trace::kMethod, [] {});
}

void CProgress_CL::SetFeed(CProgressFeed*, int32_t)
{
    // The feed pointer is not kept, so this object places no demand on the feed's lifetime.
    Traced("CProgress_CL::SetFeed(CProgressFeed* xpFeed, long xlRatio)", trace::kMethod, [] {});
}

void CProgress_CL::Show()
{
    Traced("CProgress_CL::Show()", trace::kMethod, [] {});
}

void CProgress_CL::Close()
{
    Traced("CProgress_CL::Close()", trace::kMethod, [] {});
}

CProgressAbstr& CommandLineRunProgress() { return CProgressHolder::Instance(); }

// Identity is decided by address, not type: a second CProgress_CL gets false. Asking may itself
// create the shared object.
bool IsQuietRunProgress(const CProgressAbstr& progress)
{
    // The command-line object's calls trace at the method level.
    return &progress == &CProgressHolder::Instance() && trace::kMethod <= TraceLevel;
}
