// `CClassScope`: the scope at the top of every scope chain of a run: the
// element variables and functions of the project, the parse state
// (`xState`), the indentation (`indent`), the script events, the host's
// continue question and the look-ahead diagnostics of a type check.
//
// Invariants: its higher scope is itself; a function member whose name is
// one of the event names makes the scope report that it handles the event;
// `Reset` drops every member (values that refer to the engine's trees die
// with them) before new definitions arrive.
// Ownership: owned by the interpreter core; members are shared variables.
// Not a local scope of a call: the engine makes those below this one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "interpreter/scopes.h"

namespace ival {

class CInterpreterCore;

// A name of the class scope as one place of script code last found it:
// valid while the class scope's members stay as they were.
struct SClassBinding {
    uint64_t members = 0;                // the class scope's member state it was found in; 0: never
    itp::CVariable* variable = nullptr;  // the member, or null when the class scope lacks it
};

class CClassScope final : public itp::CScopeLocal {
public:
    explicit CClassScope(CInterpreterCore& core);
    ~CClassScope() override;

    intptr_t GetFromTop() override;
    void OnParseError(itp::CScopeBase* scope) override;
    void OnAcceptToken(itp::CScopeBase* scope) override;
    void OnEnterProduction(itp::CScopeBase* scope) override;
    void OnExitProduction(itp::CScopeBase* scope) override;
    void OnBeginBranch(itp::CScopeBase* scope) override;
    void OnEndBranch(itp::CScopeBase* scope) override;
    bool OnParseError() override;
    bool OnAcceptToken() override;
    bool OnEnterProduction() override;
    bool OnExitProduction() override;
    bool OnBeginBranch() override;
    bool OnEndBranch() override;
    void AddMemberToTop(const std::string& name, itp::CVariable variable) override;
    // The member changes forget which event functions were found.
    void AddMember(const std::string& name, itp::CVariable variable) override;
    void RemoveMember(const std::string& name) override;
    void ClearMembers() override;
    itp::CVariable GetState() override;
    itp::CVariable GetIndent() override;
    bool Continue() override;
    bool GetDiagnostics(uint8_t kind) override;
    void SetDiagnostics(uint8_t kind, bool value) override;
    void ClearDiagnostics() override;

    // Drops every member and diagnostic.
    void Reset();

    // The variable `scope->LookupRef(name)` finds when that is this scope's
    // own member and no scope of the chain below can hold the name (see
    // `CScopeBase::NameBucket`; `bucket` is the name's); else null, and the
    // caller looks the name up through the chain. `binding` keeps the
    // member for the next question until the members change.
    itp::CVariable* Bound(itp::CScopeBase* scope, const std::string& name, std::size_t bucket,
                          SClassBinding& binding)
    {
        if (scope->Top() != this || BelowTopMayHold(bucket)) return nullptr;
        if (binding.members != m_memberState) Rebind(name, binding);
        return binding.variable;
    }
    // The state of the members: another after every change (see Bound).
    uint64_t MemberState() const { return m_memberState; }
    // The current indentation text.
    std::string IndentText() const;

private:
    // The six events, in the order of `kEventNames`.
    enum EEvent {
        kParseError,
        kAcceptToken,
        kEnterProduction,
        kExitProduction,
        kBeginBranch,
        kEndBranch,
        kEventCount
    };

    // Looks `name` up among the own members for `binding`.
    void Rebind(const std::string& name, SClassBinding& binding);
    // The members changed: every binding is looked up again.
    void MembersChanged();

    // Runs the event function if the project defines one.
    void RunEvent(EEvent event);
    bool HandlesEvent(EEvent event);
    // The member named after `event`, or null; a member may hold something
    // other than a function, and may be assigned one later.
    itp::CVariable* EventMember(EEvent event);

    CInterpreterCore& m_core;
    uint32_t m_diagnostics = 0;  // bit k set: diagnostic kind k was raised
    // The parse asks for events at every token and production: the members
    // of the event names are looked up once and kept until a member is
    // added or removed (map entries stay where they are until erased).
    std::array<itp::CVariable*, kEventCount> m_eventMembers{};
    bool m_eventMembersKnown = false;
    // The state of the members, new after every change and unique among
    // the class scopes of the process, so a binding never mistakes another
    // scope's state for this one's.
    uint64_t m_memberState = 0;
};

}  // namespace ival
