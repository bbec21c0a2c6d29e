#include "ivalrun/classscope.h"

#include <vector>

#include "ivalrun/core.h"
#include "runtime/pstateabs.h"
#include "ivalrun/number.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

constexpr uint8_t kDiagnosticBits = 32;  // kinds 0 to 31 are stored

// The event functions' names as member keys, made once: the parse asks for
// some of them at every token, and a key made from a literal at each
// question costs a text (and for the longer names an allocation) each time.
const std::string kOnParseError = "OnParseError";
const std::string kOnAcceptToken = "OnAcceptToken";
const std::string kOnEnterProduction = "OnEnterProduction";
const std::string kOnExitProduction = "OnExitProduction";
const std::string kOnBeginBranch = "OnBeginBranch";
const std::string kOnEndBranch = "OnEndBranch";

}  // namespace

CClassScope::CClassScope(CInterpreterCore& core) : itp::CScopeLocal(this), m_core(core) {}

CClassScope::~CClassScope() = default;

intptr_t CClassScope::GetFromTop() { return reinterpret_cast<intptr_t>(this); }

bool CClassScope::HandlesEvent(const std::string& name)
{
    const auto found = m_members.find(name);
    return found != m_members.end() && found->second.GetValType() == kFunction;
}

void CClassScope::RunEvent(const std::string& name)
{
    const auto found = m_members.find(name);
    if (found == m_members.end() || found->second.GetValType() != kFunction) return;
    std::vector<itp::CVariable> none;
    (void)found->second.Call(this, none);
}

void CClassScope::OnParseError(itp::CScopeBase*) { RunEvent(kOnParseError); }
void CClassScope::OnAcceptToken(itp::CScopeBase*) { RunEvent(kOnAcceptToken); }
void CClassScope::OnEnterProduction(itp::CScopeBase*) { RunEvent(kOnEnterProduction); }
void CClassScope::OnExitProduction(itp::CScopeBase*) { RunEvent(kOnExitProduction); }
void CClassScope::OnBeginBranch(itp::CScopeBase*) { RunEvent(kOnBeginBranch); }
void CClassScope::OnEndBranch(itp::CScopeBase*) { RunEvent(kOnEndBranch); }
bool CClassScope::OnParseError() { return HandlesEvent(kOnParseError); }
bool CClassScope::OnAcceptToken() { return HandlesEvent(kOnAcceptToken); }
bool CClassScope::OnEnterProduction() { return HandlesEvent(kOnEnterProduction); }
bool CClassScope::OnExitProduction() { return HandlesEvent(kOnExitProduction); }
bool CClassScope::OnBeginBranch() { return HandlesEvent(kOnBeginBranch); }
bool CClassScope::OnEndBranch() { return HandlesEvent(kOnEndBranch); }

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
