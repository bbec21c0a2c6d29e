#include "ivalrun/classscope.h"

#include <vector>

#include "ivalrun/core.h"
#include "runtime/pstateabs.h"
#include "ivalrun/number.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

constexpr uint8_t kDiagnosticBits = 32;  // kinds 0 to 31 are stored

}  // namespace

CClassScope::CClassScope(CInterpreterCore& core) : itp::CScopeLocal(this), m_core(core) {}

CClassScope::~CClassScope() = default;

intptr_t CClassScope::GetFromTop() { return reinterpret_cast<intptr_t>(this); }

bool CClassScope::HandlesEvent(const char* name)
{
    const auto found = m_members.find(name);
    return found != m_members.end() && found->second.GetValType() == kFunction;
}

void CClassScope::RunEvent(const char* name)
{
    const auto found = m_members.find(name);
    if (found == m_members.end() || found->second.GetValType() != kFunction) return;
    std::vector<itp::CVariable> none;
    (void)found->second.Call(this, none);
}

void CClassScope::OnParseError(itp::CScopeBase*) { RunEvent("OnParseError"); }
void CClassScope::OnAcceptToken(itp::CScopeBase*) { RunEvent("OnAcceptToken"); }
void CClassScope::OnEnterProduction(itp::CScopeBase*) { RunEvent("OnEnterProduction"); }
void CClassScope::OnExitProduction(itp::CScopeBase*) { RunEvent("OnExitProduction"); }
void CClassScope::OnBeginBranch(itp::CScopeBase*) { RunEvent("OnBeginBranch"); }
void CClassScope::OnEndBranch(itp::CScopeBase*) { RunEvent("OnEndBranch"); }
bool CClassScope::OnParseError() { return HandlesEvent("OnParseError"); }
bool CClassScope::OnAcceptToken() { return HandlesEvent("OnAcceptToken"); }
bool CClassScope::OnEnterProduction() { return HandlesEvent("OnEnterProduction"); }
bool CClassScope::OnExitProduction() { return HandlesEvent("OnExitProduction"); }
bool CClassScope::OnBeginBranch() { return HandlesEvent("OnBeginBranch"); }
bool CClassScope::OnEndBranch() { return HandlesEvent("OnEndBranch"); }

void CClassScope::AddMemberToTop(const std::string& name, itp::CVariable variable)
{
    AddMember(name, variable);
}

itp::CVariable CClassScope::GetState()
{
    return itp::CVariable(new CStateValue(m_core.GetState()), true);
}

itp::CVariable CClassScope::GetIndent()
{
    return itp::CVariable(new CStrValue(IndentText()), true);
}

std::string CClassScope::IndentText() const
{
    morva::CMV_ParseStateAbs<char>* state = m_core.GetState();
    return state != nullptr ? state->IndentStr() : std::string();
}

bool CClassScope::Continue() { return m_core.AskContinue(); }

bool CClassScope::GetDiagnostics(uint8_t kind)
{
    return kind < kDiagnosticBits && (m_diagnostics >> kind & 1u) != 0;
}

void CClassScope::SetDiagnostics(uint8_t kind, bool value)
{
    if (kind >= kDiagnosticBits) return;
    if (value) m_diagnostics |= 1u << kind;
    else m_diagnostics &= ~(1u << kind);
}

void CClassScope::ClearDiagnostics() { m_diagnostics = 0; }

void CClassScope::Reset()
{
    ClearMembers();
    m_diagnostics = 0;
}

}  // namespace ival
