/*
 * Holds the project's members at the top of the scope chain and answers the parser's events from
 * them. Lookups by name are cached as pointers to map entries, both for the events and for
 * bindings kept by script code. Each member change passes through MembersChanged, which makes both
 * caches stale before the base class alters the map. State, indentation and the continue question
 * are fetched from the interpreter core on request.
 */
#include "ivalrun/classscope.h"

#include <vector>

#include "ivalrun/core.h"
#include "runtime/pstateabs.h"
#include "ivalrun/number.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

// Matches the width of m_diagnostics; shifting a 32-bit value by 32 or more would be undefined.
constexpr uint8_t kDiagnosticBits = 32;  // kinds 0 to 31 are stored

// The event functions' names, in the order of `CClassScope::EEvent`.
const char* const kEventNames[] = {"OnParseError",     "OnAcceptToken", "OnEnterProduction",
                                   "OnExitProduction", "OnBeginBranch", "OnEndBranch"};

}  // namespace

CClassScope::CClassScope(CInterpreterCore& core) : itp::CScopeLocal(this), m_core(core)
{
    // Gives the scope a non-zero state, so a default binding, whose state is 0, is looked up at
    // first use.
    MembersChanged();
}

void CClassScope::MembersChanged()
{
    // Shared by the scopes: the first change gets 1, the next 2, whichever scope it happens in.
    static uint64_t s_lastState = 0;
    m_memberState = ++s_lastState;
    m_eventMembersKnown = false;
}

void CClassScope::Rebind(const std::string& name, SClassBinding& binding)
{
    const auto found = m_members.find(name);
    // Absence is cached as well: a null stays valid until the members change.
    binding.variable = found == m_members.end() ? nullptr : &found->second;
    binding.members = m_memberState;
}

CClassScope::~CClassScope() = default;

intptr_t CClassScope::GetFromTop() { return reinterpret_cast<intptr_t>(this); }

itp::CVariable* CClassScope::EventMember(EEvent event)
{
    if (!m_eventMembersKnown) {
        for (int i = 0; i < kEventCount; ++i) {
            const auto found = m_members.find(kEventNames[i]);
            m_eventMembers[i] = found == m_members.end() ? nullptr : &found->second;
        }
        m_eventMembersKnown = true;
    }
    return m_eventMembers[event];
}

bool CClassScope::HandlesEvent(EEvent event)
{
    const itp::CVariable* member = EventMember(event);
    // The type is asked anew because assigning to a member can change its value without passing
    // through MembersChanged.
    return member != nullptr && member->GetValType() == kFunction;
}

void CClassScope::RunEvent(EEvent event)
{
    itp::CVariable* member = EventMember(event);
    if (member == nullptr || member->GetValType() != kFunction) return;
    // Event functions take no arguments, and their result is dropped.
    std::vector<itp::CVariable> none;
    (void)member->Call(this, none);
}

// The scope passed in is ignored; the function runs in this one. The overloads without a parameter
// just report whether a function exists.
void CClassScope::OnParseError(itp::CScopeBase*) { RunEvent(kParseError); }
void CClassScope::OnAcceptToken(itp::CScopeBase*) { RunEvent(kAcceptToken); }
void CClassScope::OnEnterProduction(itp::CScopeBase*) { RunEvent(kEnterProduction); }
void CClassScope::OnExitProduction(itp::CScopeBase*) { RunEvent(kExitProduction); }
void CClassScope::OnBeginBranch(itp::CScopeBase*) { RunEvent(kBeginBranch); }
void CClassScope::OnEndBranch(itp::CScopeBase*) { RunEvent(kEndBranch); }
bool CClassScope::OnParseError() { return HandlesEvent(kParseError); }
bool CClassScope::OnAcceptToken() { return HandlesEvent(kAcceptToken); }
bool CClassScope::OnEnterProduction() { return HandlesEvent(kEnterProduction); }
bool CClassScope::OnExitProduction() { return HandlesEvent(kExitProduction); }
bool CClassScope::OnBeginBranch() { return HandlesEvent(kBeginBranch); }
bool CClassScope::OnEndBranch() { return HandlesEvent(kEndBranch); }

void CClassScope::AddMember(const std::string& name, itp::CVariable variable)
{
    MembersChanged();
    itp::CScopeLocal::AddMember(name, variable);
}

void CClassScope::RemoveMember(const std::string& name)
{
    MembersChanged();
    itp::CScopeLocal::RemoveMember(name);
}

void CClassScope::ClearMembers()
{
    MembersChanged();
    itp::CScopeLocal::ClearMembers();
}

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
    // Without a parse state the indentation is empty text.
    return state != nullptr ? state->IndentStr() : std::string();
}

bool CClassScope::Continue() { return m_core.AskContinue(); }

bool CClassScope::GetDiagnostics(uint8_t kind)
{
    // Kind 3 tests bit 3, mask 8; kinds from 32 up read as false, and SetDiagnostics ignores them.
    return kind < kDiagnosticBits && (m_diagnostics >> kind & 1u) != 0;
}

void CClassScope::SetDiagnostics(uint8_t kind, bool value)
{
    if (kind >= kDiagnosticBits) return;
    if (value)
        m_diagnostics |= 1u << kind;
    else
        m_diagnostics &= ~(1u << kind);
}

void CClassScope::ClearDiagnostics() { m_diagnostics = 0; }

void CClassScope::Reset()
{
    ClearMembers();
    m_diagnostics = 0;
}

}  // namespace ival
