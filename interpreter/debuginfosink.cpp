/*
 * Gives each virtual operation of the sink a default body that ignores its arguments and only
 * passes its own name to the tracing helper with an empty action. An override replaces that body,
 * trace call included, unless it calls the base. The operations share no state, and these defaults
 * check no order between opening and closing an entry.
 */
#include "interpreter/debuginfosink.h"

#include "foundation/trace.h"

namespace itp {

// Defined here rather than in the header: as the first virtual function that is not inline, it
// makes this file the home of the class's virtual table under the Itanium C++ ABI.
DebugInfoSink::~DebugInfoSink() = default;

void DebugInfoSink::SetTypeText(const std::string& typeText)
{
    // The cast marks the parameter as used, which avoids an unused-parameter warning while its
    // name stays readable.
    static_cast<void>(typeText);
    Traced("DebugInfoSink::SetTypeText", trace::kAccessor, [] {});
}

// The number in the name is the place in the header's list, counting the destructor as 1. The
// header's declaration order fixes the virtual table; reordering the definitions here would change
// nothing.
void DebugInfoSink::ReservedOperation3()
{
    Traced("DebugInfoSink::ReservedOperation3", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation4()
{
    Traced("DebugInfoSink::ReservedOperation4", trace::kAccessor, [] {});
}

void DebugInfoSink::OpenEntry(const std::string& name)
{
    static_cast<void>(name);
    Traced("DebugInfoSink::OpenEntry", trace::kAccessor, [] {});
}

void DebugInfoSink::CloseEntry()
{
    Traced("DebugInfoSink::CloseEntry", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation7()
{
    Traced("DebugInfoSink::ReservedOperation7", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation8()
{
    Traced("DebugInfoSink::ReservedOperation8", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation9()
{
    Traced("DebugInfoSink::ReservedOperation9", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation10()
{
    Traced("DebugInfoSink::ReservedOperation10", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation11()
{
    Traced("DebugInfoSink::ReservedOperation11", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation12()
{
    Traced("DebugInfoSink::ReservedOperation12", trace::kAccessor, [] {});
}

// Value then detail, as the debugger shows them.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
void DebugInfoSink::SetValueTexts(const std::string& valueText, const std::string& detailText)
{
    static_cast<void>(valueText);
    static_cast<void>(detailText);
    Traced("DebugInfoSink::SetValueTexts", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation14()
{
    Traced("DebugInfoSink::ReservedOperation14", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation15()
{
    Traced("DebugInfoSink::ReservedOperation15", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation16()
{
    Traced("DebugInfoSink::ReservedOperation16", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation17()
{
    Traced("DebugInfoSink::ReservedOperation17", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation18()
{
    Traced("DebugInfoSink::ReservedOperation18", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation19()
{
    Traced("DebugInfoSink::ReservedOperation19", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation20()
{
    Traced("DebugInfoSink::ReservedOperation20", trace::kAccessor, [] {});
}

void DebugInfoSink::ReservedOperation21()
{
    Traced("DebugInfoSink::ReservedOperation21", trace::kAccessor, [] {});
}

// The last declared operation; inserting one before it in the header would shift its place for
// separately built plug-ins.
void DebugInfoSink::SetNumber(int32_t number)
{
    static_cast<void>(number);
    Traced("DebugInfoSink::SetNumber", trace::kAccessor, [] {});
}

}  // namespace itp
