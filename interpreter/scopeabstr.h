// `itp::CScopeAbstr`: the interface through which script code sees named
// variables, shared with the interpreter plug-in.
//
// Scopes form chains: each knows its higher scope, and what it cannot answer
// itself it passes up. The scope at the top of a chain (its higher scope is
// itself) is the class scope of the interpreter plug-in; it answers the parse
// state ("xState"), the indentation ("indent"), the parse events, the continue
// question and the diagnostics flags of a type check.
// Each pair of event operations is used one way: the form without argument
// asks whether the script handles the event, and only then the caller runs
// the handler with the form that takes the scope in which the event occurred.
// The order of the operations is shared with the separately built plug-in and
// never changes. No data; the engine's scopes are in scopes.h.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/export.h"

namespace itp {

class CScopeBase;
class CVariable;
class DebugInfoSink;

class KIV_EXPORT CScopeAbstr {
public:
    CScopeAbstr() = default;
    CScopeAbstr(const CScopeAbstr&) = delete;
    CScopeAbstr& operator=(const CScopeAbstr&) = delete;

    /*  1 */ virtual ~CScopeAbstr();
    /*  2 */ virtual CScopeBase* GetHigherScope() = 0;
    // A value whose meaning the plug-in's top scope fixes.
    /*  3 */ virtual intptr_t GetFromTop() = 0;
    /*  4 */ virtual void OnParseError(CScopeBase* scope) = 0;
    /*  5 */ virtual void OnAcceptToken(CScopeBase* scope) = 0;
    /*  6 */ virtual void OnEnterProduction(CScopeBase* scope) = 0;
    /*  7 */ virtual void OnExitProduction(CScopeBase* scope) = 0;
    /*  8 */ virtual void OnBeginBranch(CScopeBase* scope) = 0;
    /*  9 */ virtual void OnEndBranch(CScopeBase* scope) = 0;
    /* 10 */ virtual bool OnParseError() = 0;
    /* 11 */ virtual bool OnAcceptToken() = 0;
    /* 12 */ virtual bool OnEnterProduction() = 0;
    /* 13 */ virtual bool OnExitProduction() = 0;
    /* 14 */ virtual bool OnBeginBranch() = 0;
    /* 15 */ virtual bool OnEndBranch() = 0;
    /* 16 */ virtual CVariable Lookup(const std::string& name, bool flag) = 0;
    // The stored variable, valid while that member exists; null when no
    // scope of the chain holds the name.
    /* 17 */ virtual CVariable* LookupRef(const std::string& name) = 0;
    /* 18 */ virtual bool Empty() = 0;
    /* 19 */ virtual void ClearScopes() = 0;
    /* 20 */ virtual void GetDebugInfo(DebugInfoSink& sink) = 0;
    /* 21 */ virtual bool HasMember(const std::string& name) = 0;
    /* 22 */ virtual void AddMember(const std::string& name, CVariable variable) = 0;
    /* 23 */ virtual void AddMemberToTop(const std::string& name, CVariable variable) = 0;
    /* 24 */ virtual void RemoveMember(const std::string& name) = 0;
    /* 25 */ virtual CVariable GetState() = 0;
    /* 26 */ virtual CVariable GetIndent() = 0;
    /* 27 */ virtual void ClearMembers() = 0;
    /* 28 */ virtual void Clear() = 0;
    /* 29 */ virtual bool GetConstProductions() = 0;
    /* 30 */ virtual void SetConstProductions(bool constProductions) = 0;
    /* 31 */ virtual bool Continue() = 0;
    /* 32 */ virtual bool GetDiagnostics(uint8_t kind) = 0;
    /* 33 */ virtual void SetDiagnostics(uint8_t kind, bool value) = 0;
    /* 34 */ virtual void ClearDiagnostics() = 0;
};

// Diagnostic kind set by a flagged lookup that finds a variable which is no
// member: the checked code reads outside state.
inline constexpr uint8_t kDiagnosticNonMemberRead = 1;

}  // namespace itp
