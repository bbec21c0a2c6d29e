#include "ivalrun/core.h"

#include "ivalrun/classscope.h"
#include "ivalrun/errors.h"
#include "ivalrun/values.h"
#include "runtime/pstateabs.h"

namespace ival {

CInterpreterCore::CInterpreterCore()
    : m_classScope(std::make_unique<CClassScope>(*this)), m_void(new CVoidValue(), true)
{
}

CInterpreterCore::~CInterpreterCore() = default;

void CInterpreterCore::Reset()
{
    m_classScope->Reset();
    m_productions.clear();
}

void CInterpreterCore::CheckContinue(int32_t begin, int32_t end)
{
    m_passesLeft = kContinueInterval;
    if (!AskContinue()) RaiseError(kUserAbort, begin, end, "", "");
}

void CInterpreterCore::EnterCall(int32_t begin, int32_t end)
{
    if (m_callDepth >= kMaxCallDepth) RaiseLimit("script function calls", kMaxCallDepth, begin, end);
    // The frame address is the real machine stack (a local's address may lie
    // on a sanitizer's fake stack); the stack grows down on every platform
    // the engine runs on.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (m_callDepth == 0) m_stackBase = here;
    else if (m_stackBase > here && m_stackBase - here > kMaxCallStackBytes)
        RaiseError(kUnknownInterpreterError, begin, end, "", "",
                   ": script function calls use too much stack (limit is " +
                       std::to_string(kMaxCallStackBytes) + " bytes)");
    ++m_callDepth;
}

std::ostream& CInterpreterCore::Out(int32_t begin, int32_t end)
{
    if (m_state == nullptr)
        RaiseError(kWrongStateUse, begin, end, "", "", std::string(": no run to write to"));
    return m_state->out();
}

}  // namespace ival
