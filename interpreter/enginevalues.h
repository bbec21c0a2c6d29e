// The two value kinds the engine makes itself: `itp::CUndefined`, the value
// of a variable that was given none (type 0), and `itp::CValueBoolConst`, a
// boolean constant (type 3) that the production graph returns from its steps.
//
// Both are plain `CValueBase` kinds: heap objects owned by the variables bound
// to them, a clone starting unshared. Every operation they do not override
// raises the base's interpreter error; writing an undefined value to a stream
// raises error 35. Exported so that the interpreter plug-in meets the same
// classes. Not for the plug-in's own value kinds.
#pragma once

#include "foundation/export.h"
#include "interpreter/valuebase.h"

namespace itp {

class CVariable;

class KIV_EXPORT CUndefined : public CValueBase {
public:
    CUndefined();
    ~CUndefined() override;
    CValueBase* Clone() const override;
    uint8_t GetType() const override;
    // Always false.
    bool AsBoolean() const override;
    std::ostream& operator<<(std::ostream& out) override;
    std::wostream& operator<<(std::wostream& out) override;
};

class KIV_EXPORT CValueBoolConst : public CValueBase {
public:
    explicit CValueBoolConst(bool value);
    ~CValueBoolConst() override;
    CValueBase* Clone() const override;
    uint8_t GetType() const override;
    bool AsBoolean() const override;

private:
    bool m_value;  // the constant
};

// A new handle on this thread's undefined value, with the bytes of a new
// undefined variable. One value per thread is shared by every handle made
// here, so that a result that is undefined nearly every time (a run's return
// with no assignment waiting, the type check of a node without code) costs a
// count change instead of an allocation. An undefined value has no operation
// that changes it; the handles must stay on the thread that made them.
KIV_EXPORT CVariable SharedUndefined();

}  // namespace itp
