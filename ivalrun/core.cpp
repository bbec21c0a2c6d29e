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

std::ostream& CInterpreterCore::Out(int32_t begin, int32_t end)
{
    if (m_state == nullptr)
        RaiseError(kWrongStateUse, begin, end, "", "", std::string(": no run to write to"));
    return m_state->out();
}

}  // namespace ival
