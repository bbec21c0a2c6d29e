/*
 * Keeps named variables per scope and resolves a name from the nearest scope outward. What a scope
 * cannot answer goes up by one of two routes: event calls jump straight to m_top, while lookups,
 * state, indentation, the continue question and diagnostics climb through m_higher one scope at a
 * time, so a scope in between can override them. Both routes end at the scope that is its own
 * higher scope, where this code gives an empty answer unless a derived top overrides it. Adding
 * and removing members also updates a counter table shared by all chains, which must stay in step
 * with the maps.
 */
#include "interpreter/scopes.h"

#include <cassert>

#include "foundation/trace.h"
#include "foundation/whaterror.h"
#include "interpreter/debuginfosink.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/restextscpp.h"

namespace itp {
namespace {

// The two names that are never members: the top scope answers them.
constexpr const char* kStateName = "xState";
constexpr const char* kIndentName = "indent";

}  // namespace

// Counts rather than flags, because several scopes can hold names of the same bucket. "ab" falls
// into (2 * 7 + 97 * 3 + 98) % 64 = 19; two lower scopes holding it bring that counter to 2, and
// removing one must still leave the bucket in use.
std::array<std::atomic<uint32_t>, CScopeBase::kNameBuckets> CScopeBase::s_belowTop{};

void CScopeBase::CountBelowTop(const std::string& name, int change)
{
    // A top's own members are what readers want to keep, so counting them would mark their buckets
    // as shadowed.
    if (IsTop()) return;
    // Scopes of different chains share these counters, hence the atomics. Relaxed order keeps each
    // count exact but orders no other memory, so a count says nothing about when a member's value
    // becomes visible.
    std::atomic<uint32_t>& count = s_belowTop[NameBucket(name)];
    if (change > 0)
        count.fetch_add(static_cast<uint32_t>(change), std::memory_order_relaxed);
    else
        count.fetch_sub(static_cast<uint32_t>(-change), std::memory_order_relaxed);
}

// A top scope has to take its own address as m_top, since its m_top is not yet set when it would
// be read. The flag is a snapshot: changing it later in the higher scope does not reach scopes
// that already exist.
CScopeBase::CScopeBase(CScopeBase* higher)
    : m_higher(higher), m_top(higher == this ? this : higher->m_top), m_constProductions(false)
{
    Traced("CScopeBase::CScopeBase", trace::kMethod, [&] {
        assert(higher != nullptr && "a scope needs a higher scope");
        if (higher != this) m_constProductions = higher->GetConstProductions();
    });
}

CScopeBase::~CScopeBase()
{
    TraceEnter("CScopeBase::~CScopeBase", "", trace::kMethod);
    // The map still exists in the destructor's body, so the names can be taken out of the counters
    // here. Otherwise their buckets would stay in use after the scope is gone and force lookups
    // for nothing.
    for (const auto& member : m_members) CountBelowTop(member.first, -1);
}

CScopeBase* CScopeBase::GetHigherScope()
{
    return Traced("CScopeBase::GetHigherScope", trace::kMethod, [&]() -> CScopeBase* {
        throw CWhatErrorInternal("CScopeBase::GetHigherScope cannot be called");
    });
}

intptr_t CScopeBase::GetFromTop()
{
    // Without the top test a chain's top would recurse without end.
    return IsTop() ? 0 : m_higher->GetFromTop();
}

// The event goes directly to the top, so an override in a scope between is not called. The top
// test is needed because a top's m_top is itself and the call would recurse; the same holds for
// the other event operations.
void CScopeBase::OnParseError(CScopeBase* scope)
{
    Traced("CScopeBase::OnParseError", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnParseError(scope);
    });
}

void CScopeBase::OnAcceptToken(CScopeBase* scope)
{
    Traced("CScopeBase::OnAcceptToken", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnAcceptToken(scope);
    });
}

void CScopeBase::OnEnterProduction(CScopeBase* scope)
{
    Traced("CScopeBase::OnEnterProduction", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnEnterProduction(scope);
    });
}

void CScopeBase::OnExitProduction(CScopeBase* scope)
{
    Traced("CScopeBase::OnExitProduction", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnExitProduction(scope);
    });
}

void CScopeBase::OnBeginBranch(CScopeBase* scope)
{
    Traced("CScopeBase::OnBeginBranch", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnBeginBranch(scope);
    });
}

void CScopeBase::OnEndBranch(CScopeBase* scope)
{
    Traced("CScopeBase::OnEndBranch", trace::kMethod, [&] {
        if (!IsTop()) m_top->OnEndBranch(scope);
    });
}

// A top that does not override the question answers false, meaning that the script does not handle
// the event.
bool CScopeBase::OnParseError()
{
    return Traced("CScopeBase::OnParseError", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnParseError(); });
}

bool CScopeBase::OnAcceptToken()
{
    return Traced("CScopeBase::OnAcceptToken", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnAcceptToken(); });
}

bool CScopeBase::OnEnterProduction()
{
    return Traced("CScopeBase::OnEnterProduction", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnEnterProduction(); });
}

bool CScopeBase::OnExitProduction()
{
    return Traced("CScopeBase::OnExitProduction", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnExitProduction(); });
}

bool CScopeBase::OnBeginBranch()
{
    return Traced("CScopeBase::OnBeginBranch", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnBeginBranch(); });
}

bool CScopeBase::OnEndBranch()
{
    return Traced("CScopeBase::OnEndBranch", trace::kMethod,
                  [&] { return !IsTop() && m_top->OnEndBranch(); });
}

CVariable CScopeBase::Lookup(const std::string& name, bool flag)
{
    return Traced("CScopeBase::Lookup", trace::kMethod, [&]() -> CVariable {
        // The two reserved names are tested before the map, so a member stored under one of them
        // would not be returned here. LookupRef makes no such test and searches the maps only.
        if (name == kStateName) return GetState();
        if (name == kIndentName) return GetIndent();
        const auto found = m_members.find(name);
        if (found != m_members.end()) {
            // The diagnostic is set by the scope that finds the variable and climbs from there;
            // the value is returned all the same.
            if (flag && !found->second.GetIsMember())
                SetDiagnostics(kDiagnosticNonMemberRead, true);
            return found->second;
        }
        if (IsTop()) return CVariable();
        return m_higher->Lookup(name, flag);
    });
}

CVariable* CScopeBase::LookupRef(const std::string& name)
{
    return Traced("CScopeBase::LookupRef", trace::kMethod, [&]() -> CVariable* {
        const auto found = m_members.find(name);
        // Map nodes do not move when other names are added or erased, so the address holds until
        // this entry itself is removed.
        if (found != m_members.end()) return &found->second;
        // Without the top test a chain's top would recurse without end.
        return IsTop() ? nullptr : m_higher->LookupRef(name);
    });
}

bool CScopeBase::Empty()
{
    return Traced("CScopeBase::Empty", trace::kMethod, [&] { return m_members.empty(); });
}

void CScopeBase::ClearScopes() {}

void CScopeBase::GetDebugInfo(DebugInfoSink& sink)
{
    Traced("CScopeBase::GetDebugInfo", trace::kMethod, [&] {
        DescribeMembers(sink);
        // DescribeMembers closes each entry it opens, so this is one close more: a scope with two
        // members makes two opens and three closes.
        sink.CloseEntry();
    });
}

void CScopeBase::DescribeMembers(DebugInfoSink& sink)
{
    for (const auto& [name, variable] : m_members) {
        sink.OpenEntry(name);
        variable.GetDebugInfo(sink);
        sink.CloseEntry();
    }
}

bool CScopeBase::HasOwnMember(const std::string& name) const
{
    return m_members.find(name) != m_members.end();
}

bool CScopeBase::HasMember(const std::string& name)
{
    return Traced("CScopeBase::HasMember", trace::kMethod, [&] { return HasOwnMember(name); });
}

void CScopeBase::AddMember(const std::string& name, CVariable variable)
{
    Traced("CScopeBase::AddMember", trace::kMethod, [&] {
        // HasMember is virtual, so a derived class that lets it climb also makes this check refuse
        // names held higher up. CScopeLocal therefore has its own AddMember.
        if (HasMember(name)) ThrowICppError(restextscpp::kRedeclaration, 0, name, "");
        if (m_members.emplace(name, variable).second) CountBelowTop(name, 1);
    });
}

void CScopeBase::AddMemberToTop(const std::string& name, CVariable variable)
{
    Traced("CScopeBase::AddMemberToTop", trace::kMethod, [&] {
        // A top that does not override this stores nothing, and the variable is dropped.
        if (!IsTop()) m_higher->AddMemberToTop(name, variable);
    });
}

void CScopeBase::RemoveMember(const std::string& name)
{
    Traced("CScopeBase::RemoveMember", trace::kMethod, [&] {
        // Erasing an unknown name returns 0 and must not lower the counter, which is unsigned and
        // would wrap or hide another scope's member. Only this scope is touched, so a higher
        // variable of the same name becomes visible again.
        if (m_members.erase(name) != 0) CountBelowTop(name, -1);
    });
}

CVariable CScopeBase::GetState()
{
    return Traced("CScopeBase::GetState", trace::kMethod,
                  [&] { return IsTop() ? CVariable() : m_higher->GetState(); });
}

CVariable CScopeBase::GetIndent()
{
    return Traced("CScopeBase::GetIndent", trace::kMethod,
                  [&] { return IsTop() ? CVariable() : m_higher->GetIndent(); });
}

void CScopeBase::ClearMembers()
{
    Traced("CScopeBase::ClearMembers", trace::kMethod, [&] {
        // The counters come first because the names are gone once the map is cleared.
        for (const auto& member : m_members) CountBelowTop(member.first, -1);
        m_members.clear();
    });
}

void CScopeBase::Clear()
{
    Traced("CScopeBase::Clear", trace::kMethod, [&] { ClearMembers(); });
}

bool CScopeBase::GetConstProductions() { return m_constProductions; }

void CScopeBase::SetConstProductions(bool constProductions)
{
    m_constProductions = constProductions;
}

bool CScopeBase::Continue()
{
    return Traced("CScopeBase::Continue", trace::kMethod,
                  [&] { return !IsTop() && m_higher->Continue(); });
}

bool CScopeBase::GetDiagnostics(uint8_t kind)
{
    return Traced("CScopeBase::GetDiagnostics", trace::kMethod,
                  [&] { return !IsTop() && m_higher->GetDiagnostics(kind); });
}

void CScopeBase::SetDiagnostics(uint8_t kind, bool value)
{
    Traced("CScopeBase::SetDiagnostics", trace::kMethod, [&] {
        // Nothing is stored on the way up; a top without its own override drops the value, and
        // GetDiagnostics then answers false.
        if (!IsTop()) m_higher->SetDiagnostics(kind, value);
    });
}

void CScopeBase::ClearDiagnostics()
{
    Traced("CScopeBase::ClearDiagnostics", trace::kMethod, [&] {
        if (!IsTop()) m_higher->ClearDiagnostics();
    });
}

CScopeLocal::CScopeLocal(CScopeBase* higher) : CScopeBase(higher)
{
    Traced("CScopeLocal::CScopeLocal", trace::kMethod, [] {});
}

CScopeLocal::~CScopeLocal() { TraceEnter("CScopeLocal::~CScopeLocal", "", trace::kMethod); }

CScopeBase* CScopeLocal::GetHigherScope()
{
    return Traced("CScopeLocal::GetHigherScope", trace::kMethod, [&] { return m_higher; });
}

bool CScopeLocal::Empty()
{
    // How far the question climbs depends on the higher scope's own override: a plain base scope
    // looks at its own members only.
    return Traced("CScopeLocal::Empty", trace::kMethod,
                  [&] { return m_members.empty() && (IsTop() || m_higher->Empty()); });
}

bool CScopeLocal::HasMember(const std::string& name)
{
    return Traced("CScopeLocal::HasMember", trace::kMethod,
                  [&] { return HasOwnMember(name) || (!IsTop() && m_higher->HasMember(name)); });
}

void CScopeLocal::AddMember(const std::string& name, CVariable variable)
{
    Traced("CScopeLocal::AddMember", trace::kMethod, [&] {
        // HasMember would also find higher names and so forbid shadowing. If a higher scope holds
        // "n" and this one does not, HasMember("n") is true, yet "n" can be added here and Lookup
        // from this scope then finds the new variable.
        if (HasOwnMember(name)) ThrowICppError(restextscpp::kRedeclaration, 0, name, "");
        if (m_members.emplace(name, variable).second) CountBelowTop(name, 1);
    });
}

CScopeBlock::CScopeBlock(CScopeBase* higher) : CScopeBase(higher)
{
    Traced("CScopeBlock::CScopeBlock", trace::kMethod, [] {});
}

CScopeBlock::~CScopeBlock()
{
    TraceEnter("CScopeBlock::~CScopeBlock", "", trace::kMethod);
    m_nestedScopes.clear();
}

CScopeBase* CScopeBlock::GetHigherScope()
{
    return Traced("CScopeBlock::GetHigherScope", trace::kMethod, [&] { return m_higher; });
}

bool CScopeBlock::Empty()
{
    return Traced("CScopeBlock::Empty", trace::kMethod, [&] {
        // A nested scope counts by being listed, even when it holds no members itself.
        return m_members.empty() && m_nestedScopes.empty() && (IsTop() || m_higher->Empty());
    });
}

void CScopeBlock::ClearScopes()
{
    Traced("CScopeBlock::ClearScopes", trace::kMethod, [&] { m_nestedScopes.clear(); });
}

void CScopeBlock::GetDebugInfo(DebugInfoSink& sink)
{
    Traced("CScopeBlock::GetDebugInfo", trace::kMethod, [&] {
        DescribeMembers(sink);
        for (CScopeAbstr* nested : m_nestedScopes) nested->GetDebugInfo(sink);
        // Closed before the climb, so the higher scope's members are not reported within this
        // scope's entry.
        sink.CloseEntry();
        if (!IsTop()) m_higher->GetDebugInfo(sink);
    });
}

void CScopeBlock::Clear()
{
    // The higher scope keeps its members, so Empty can still be false afterwards.
    Traced("CScopeBlock::Clear", trace::kMethod, [&] {
        ClearScopes();
        ClearMembers();
    });
}

}  // namespace itp
