// The run form: a chain of nodes runs from the run tables in one loop
// (grammar/tablerun.cpp), calls and structures in frames of its own, so that
// nothing a run meets nests on the C++ stack.
//
// `steprun::TableRun` is that loop; `steprun::Run`, which the start of a
// parse, script-started sub-parses and `CProduction::Step` call, is defined
// in an object of its own (grammar/chainrun.cpp) so that a test program can
// link a reference run in its place. The library knows no other run form.
#pragma once

#include <cstdint>
#include <new>

#include "interpreter/variable.h"

// What one node's run (or a chain's) answers. Almost every run answers one of
// three shared values: none (undefined), the start value (true) or false;
// those are kept as a kind, so that handing them up through the loop and the
// structures counts no references. Only a value someone made (an action's
// result, a member function's, a waiting action's, an inclusion's or a
// script-started production's) is held as a variable of its own.
class CRunValue {
public:
    // No value: the shared undefined value.
    CRunValue() noexcept {}
    // A value made by script code or a called production.
    explicit CRunValue(const itp::CVariable& value) : m_kind(EKind::Own)
    {
        ::new (static_cast<void*>(&m_own)) itp::CVariable(value);
    }
    // A variable has no moving form: a copy shares the value, as the
    // variable's own copy does.
    CRunValue(const CRunValue& other) : m_kind(other.m_kind)
    {
        if (m_kind == EKind::Own) ::new (static_cast<void*>(&m_own)) itp::CVariable(other.m_own);
    }
    // Inline, so that assigning one of the shared values is a store.
    [[gnu::always_inline]] CRunValue& operator=(const CRunValue& other)
    {
        if (other.m_kind == EKind::Own) {
            Hold(other.m_own);
        } else {
            Clear();
            m_kind = other.m_kind;
        }
        return *this;
    }
    ~CRunValue()
    {
        if (m_kind == EKind::Own) m_own.~CVariable();
    }
    static CRunValue Start() { return CRunValue(EKind::Start); }
    static CRunValue False() { return CRunValue(EKind::False); }
    // The same as assigning `CRunValue(value)` or `CRunValue()`, without the
    // temporary value between.
    void Hold(const itp::CVariable& value)
    {
        if (m_kind == EKind::Own) {
            m_own = value;  // takes the new value before it drops the old one
        } else {
            ::new (static_cast<void*>(&m_own)) itp::CVariable(value);
            m_kind = EKind::Own;
        }
    }
    // Holds the variable `make()` answers, made in its place: an action
    // step's value is neither copied nor dropped on its way here. When
    // `make` throws, no value is held.
    template <class Make>
    void HoldMade(Make&& make)
    {
        Clear();
        ::new (static_cast<void*>(&m_own)) itp::CVariable(make());
        m_kind = EKind::Own;
    }
    void Clear()
    {
        if (m_kind == EKind::Own) m_own.~CVariable();
        m_kind = EKind::None;
    }

    // A script `return`: it ends every chain it passes. The shared values
    // never carry one.
    bool IsReturn() const { return m_kind == EKind::Own && m_own.GetRet() != 0; }
    // The value as script code and the callers of `Step` see it.
    itp::CVariable Variable() const;

private:
    enum class EKind : uint8_t { None, Start, False, Own };
    explicit CRunValue(EKind kind) : m_kind(kind) {}

    EKind m_kind = EKind::None;
    union {
        itp::CVariable m_own;  // only with EKind::Own, made and dropped by hand
    };
};

class CProduction;
template <class C>
class CMVParseState;
using CMVStepState = CMVParseState<char>;
namespace itp {
class CScopeBase;
}  // namespace itp

namespace steprun {

// The run of a chain from the run tables the parse state's run names
// (grammar/tablerun.cpp); a chain or production no table holds runs from a
// table made for it. Answers the value of the step that ended the chain
// (its end, a stop, a BREAK or a `return`).
CRunValue TableRun(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute);

// The run of a chain: what structures, calls and `CProduction::Step` call.
CRunValue Run(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute);

}  // namespace steprun
