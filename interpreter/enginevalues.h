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

}  // namespace itp
