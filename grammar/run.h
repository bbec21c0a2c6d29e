// The run form's loop: a chain of nodes runs one node after the other in
// `CProduction::Step`, each node's `RunNode` naming the sibling that comes
// next, so that a rule of any length takes one frame of the C++ stack and
// only structures and calls nest.
//
// The node-by-node run is the form the loop replaced: each node steps its
// next sibling itself, a chain of N nodes being N nested frames. It is kept
// as the reference the loop is compared with; only tests switch it on.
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

namespace grammarrun {

// Test-only: whether every run of this process takes the node-by-node form.
// Not to be switched while a run is going on.
void UseNodeByNodeRun(bool on);

namespace detail {
extern bool g_nodeByNode;
}  // namespace detail

inline bool NodeByNodeRun() { return detail::g_nodeByNode; }

}  // namespace grammarrun
