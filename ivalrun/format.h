// `boost::format` as a script value: a format text and the arguments fed to
// it with `%`, built on the Boost.Format library.
//
// Invariants: the library's own object holds the text and the arguments fed
// so far; a copy (`Clone`, assignment, a by-value parameter) copies both.
// The library's exceptions never leave this unit: an ill-formed text is
// error 13, an argument number out of range 15, a text that refers to more
// arguments than were fed (at `str()`) 16, more arguments fed than the text
// refers to (at `%`) 17, any other failure of the library 14; each names the
// script construct at fault.
// Ownership: the value owns its library object (kept behind a pointer so that
// the library's heavy header stays in format.cpp).
// Not the engine's `format` helper (a type-checked printf of its own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "ivalrun/number.h"
#include "ivalrun/valuedefaults.h"

namespace ival {

class CFormatValue final : public CValueDefaults {
public:
    // An empty format text.
    CFormatValue();
    // The format of `text`; error 13 at [begin, end) when it is ill-formed.
    CFormatValue(const std::string& text, int32_t begin, int32_t end);
    ~CFormatValue() override;
    CValueBase* Clone() const override;
    uint8_t GetType() const override;
    std::string AsString() const override { return Text(0, 0); }
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override
    {
        return OperatorAssign(other);
    }
    std::ostream& operator<<(std::ostream& out) override;

    // Feeds the next argument; errors at [begin, end).
    void Feed(SNum number, int32_t begin, int32_t end);
    void Feed(const std::string& text, int32_t begin, int32_t end);
    // The formatted text; error 16 when arguments are missing.
    std::string Text(int32_t begin, int32_t end) const;

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;  // the library's format object
};

}  // namespace ival
