// Function tables: `mstrfun` and `bool_mstrfun` ... `dnode_mstrfun`, which
// map node labels to script functions of one signature.
//
// A table is a script element; its init procedure (the element's code) adds
// the functions with `t.add(label, f)`, and only it may (error 36). Script
// code calls `t(n, args...)`: the function added under the label of node
// `n` runs, or the one added under "" as the default; with neither, or
// before the init procedure ran, the call is error 31, never a crash.
// Invariants: every entry is a function whose first parameter is a `node`
// (else 33) and whose return type is `int` for `mstrfun` (else 30) or the
// table's own return type (else 70); labels are ordered by their bytes.
// Ownership: entries share the function values of the class scope.
// Not a parameter type: a table is never passed (29).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "ivalrun/valuedefaults.h"

namespace ival {

class CInterpreterCore;

// The return type of the functions of a table of type `table`.
uint8_t TableReturnType(uint8_t table);

class CTableValue final : public CValueDefaults {
public:
    explicit CTableValue(uint8_t type) : m_type(type) {}
    CValueBase* Clone() const override { return new CTableValue(*this); }
    uint8_t GetType() const override { return m_type; }

    // Adds `function` under `label`; [begin, end) names the call for errors.
    void Add(const std::string& label, const itp::CVariable& function, const CInterpreterCore& core,
             int32_t begin, int32_t end);
    // Calls the entry of `label` (or the default) with `arguments`, whose
    // first is the node; the result has the table's return type.
    itp::CVariable Call(const std::string& label, const std::vector<itp::CVariable>& arguments,
                        int32_t begin, int32_t end);

private:
    CTableValue(const CTableValue&) = default;

    uint8_t m_type;                                   // the table's type code
    std::map<std::string, itp::CVariable> m_entries;  // functions by node label
};

}  // namespace ival
