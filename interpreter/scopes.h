// The engine's scopes: `itp::CScopeBase` (named members and a higher scope),
// `itp::CScopeLocal` (one call or one start of a transformation: queries climb
// the chain, declarations may shadow higher names) and `itp::CScopeBlock`
// (one block, with the scopes nested in it).
//
// Invariants: the higher scope never changes and is never null; a scope whose
// higher scope is itself is the top of its chain, and everything that passes
// up stops there with the answer "nothing" (null, 0, false, an undefined
// variable). A name is held at most once per scope; members are ordered by
// byte-wise comparison of their names.
// Ownership: a scope owns its member variables (so it shares their values);
// it never deletes its higher scope, and a block never deletes its nested
// scopes. Whoever makes a scope deletes it, after every scope below it.
// Exported: the interpreter plug-in derives its class scope from these.
// Not the top of a real chain: that is the plug-in's class scope.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/export.h"
#include "interpreter/scopeabstr.h"
#include "interpreter/variable.h"

namespace itp {

class KIV_EXPORT CScopeBase : public CScopeAbstr {
public:
    // `higher` is not null; pass the new scope itself to make a top scope.
    // The const-productions flag is copied from the higher scope (false for
    // a top scope, whose creator sets it).
    explicit CScopeBase(CScopeBase* higher);
    ~CScopeBase() override;

    // A plain base scope reports no higher scope: an internal error.
    CScopeBase* GetHigherScope() override;
    intptr_t GetFromTop() override;
    void OnParseError(CScopeBase* scope) override;
    void OnAcceptToken(CScopeBase* scope) override;
    void OnEnterProduction(CScopeBase* scope) override;
    void OnExitProduction(CScopeBase* scope) override;
    void OnBeginBranch(CScopeBase* scope) override;
    void OnEndBranch(CScopeBase* scope) override;
    bool OnParseError() override;
    bool OnAcceptToken() override;
    bool OnEnterProduction() override;
    bool OnExitProduction() override;
    bool OnBeginBranch() override;
    bool OnEndBranch() override;
    CVariable Lookup(const std::string& name, bool flag) override;
    CVariable* LookupRef(const std::string& name) override;
    bool Empty() override;
    void ClearScopes() override;
    void GetDebugInfo(DebugInfoSink& sink) override;
    bool HasMember(const std::string& name) override;
    void AddMember(const std::string& name, CVariable variable) override;
    void AddMemberToTop(const std::string& name, CVariable variable) override;
    void RemoveMember(const std::string& name) override;
    CVariable GetState() override;
    CVariable GetIndent() override;
    void ClearMembers() override;
    void Clear() override;
    bool GetConstProductions() override;
    void SetConstProductions(bool constProductions) override;
    bool Continue() override;
    bool GetDiagnostics(uint8_t kind) override;
    void SetDiagnostics(uint8_t kind, bool value) override;
    void ClearDiagnostics() override;

    // The top of this scope's chain.
    CScopeBase* Top() const { return m_top; }
    // Whether this scope itself holds a named member.
    bool HoldsMembers() const { return !m_members.empty(); }

    // Script code reads the names of its top scope (the project's elements)
    // far more often than any scope below a top declares one. The members of
    // every scope below a top are counted by the bucket of their name, so a
    // reader can tell in one load that no scope of any chain shadows a name
    // of the top: it may then keep the top's member instead of looking the
    // name up through the chain at every use. A bucket in use only means
    // "look it up".
    static constexpr std::size_t kNameBuckets = 64;
    static std::size_t NameBucket(const std::string& name)
    {
        const std::size_t size = name.size();
        if (size == 0) return 0;
        const auto first = static_cast<unsigned char>(name.front());
        const auto last = static_cast<unsigned char>(name.back());
        return (size * 7 + std::size_t{first} * 3 + last) % kNameBuckets;
    }
    // Whether some scope below a top may hold a member in `bucket`.
    static bool BelowTopMayHold(std::size_t bucket)
    {
        return s_belowTop[bucket].load(std::memory_order_relaxed) != 0;
    }

protected:
    // True when this scope is the top of its chain.
    bool IsTop() const { return m_higher == this; }
    // True when this scope itself holds `name`.
    bool HasOwnMember(const std::string& name) const;
    // Opens, describes and closes one entry per own member, in name order.
    void DescribeMembers(DebugInfoSink& sink);

    CScopeBase* m_higher;  // never null; this scope itself at the top
    // The top of the chain, fixed with the higher scope. The parse asks the
    // event questions at every token and production, from scopes nested as
    // deep as the productions: the top answers them at once, and itself
    // keeps its answers until its members change.
    CScopeBase* m_top;
    std::map<std::string, CVariable> m_members;  // own named variables
    bool m_constProductions;                     // the productions are const

    // Adds `change` to the count of the bucket of `name` when this scope is
    // below a top; every change of m_members below a top goes through it.
    void CountBelowTop(const std::string& name, int change);

private:
    // Members of all scopes below a top, by name bucket (see NameBucket).
    static std::array<std::atomic<uint32_t>, kNameBuckets> s_belowTop;
};

class KIV_EXPORT CScopeLocal : public CScopeBase {
public:
    explicit CScopeLocal(CScopeBase* higher);
    ~CScopeLocal() override;

    CScopeBase* GetHigherScope() override;
    // No own members and the higher scope is empty.
    bool Empty() override;
    // Own members, else what the higher scope holds.
    bool HasMember(const std::string& name) override;
    // Refuses only a name this scope holds itself; a higher name is shadowed.
    void AddMember(const std::string& name, CVariable variable) override;
};

class KIV_EXPORT CScopeBlock : public CScopeBase {
public:
    explicit CScopeBlock(CScopeBase* higher);
    // Drops the nested list without deleting the scopes in it.
    ~CScopeBlock() override;

    CScopeBase* GetHigherScope() override;
    // No own members, no nested scopes and the higher scope is empty.
    bool Empty() override;
    void ClearScopes() override;
    // Own members, the nested scopes, then the higher scope.
    void GetDebugInfo(DebugInfoSink& sink) override;
    void Clear() override;

protected:
    // Borrowed, in the order added by the plug-in. A vector: an empty one
    // allocates nothing, and most blocks (one per pass of a loop, one per
    // chosen alternative) never nest a scope.
    std::vector<CScopeAbstr*> m_nestedScopes;
};

}  // namespace itp
