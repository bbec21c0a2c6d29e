// The run form's loop: a chain of nodes runs one node after the other in
// `CProduction::Step`, each node's `RunNode` naming the sibling that comes
// next, so that a rule of any length takes one frame of the C++ stack and
// only structures and calls nest.
//
// `steprun::RunLoop` is the loop itself, run where no run table holds a
// chain; `steprun::TableRun` runs a project from its run tables, calls and
// structures in frames of its own. `steprun::Run`, which every structure
// and call runs its chains through, is defined in an object of its own
// (grammar/chainrun.cpp) so that a test program can link a reference run in
// its place. The library knows no other run form.
#pragma once

#include <cstdint>
#include <optional>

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
    CRunValue() = default;
    // A value made by script code or a called production.
    explicit CRunValue(const itp::CVariable& value) : m_kind(EKind::Own), m_own(value) {}
    static CRunValue Start() { return CRunValue(EKind::Start); }
    static CRunValue False() { return CRunValue(EKind::False); }

    // A script `return`: it ends every chain it passes. The shared values
    // never carry one.
    bool IsReturn() const { return m_kind == EKind::Own && m_own->GetRet() != 0; }
    // The value as script code and the callers of `Step` see it.
    itp::CVariable Variable() const;

private:
    enum class EKind : uint8_t { None, Start, False, Own };
    explicit CRunValue(EKind kind) : m_kind(kind) {}

    EKind m_kind = EKind::None;
    std::optional<itp::CVariable> m_own;  // only with EKind::Own
};

class CProduction;
template <class C>
class CMVParseState;
using CMVStepState = CMVParseState<char>;
namespace itp {
class CScopeBase;
}  // namespace itp

namespace steprun {

// Runs `first` and the siblings each node hands over to, in one frame;
// answers the value of the last node run: the node that handed over to
// nobody (the end of the chain, a stop, a BREAK or a `return`).
CRunValue RunLoop(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute);

// The run of a chain from the run tables the parse state's run names
// (grammar/tablerun.cpp); `RunLoop` for a chain no table holds.
CRunValue TableRun(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute);

// The run of a chain: what structures, calls and `CProduction::Step` call.
CRunValue Run(CProduction& first, CMVStepState& state, itp::CScopeBase* scope, bool execute);

}  // namespace steprun
