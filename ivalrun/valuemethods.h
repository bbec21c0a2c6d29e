// Internal to ivalrun/: the methods script code calls on the value kinds
// that live on the heap (vectors, maps, cursors, formats, function tables
// and dnodes), `v.push_back(x)`, `m.find(k)`, `c.value()`, `f.str()`.
//
// One table names every method with the kinds it applies to, its parameters
// and its result; the checker reads it to type a call and the evaluator runs
// the call on evaluated arguments. These kinds allocate anyway, so calls
// travel as boxed variables; the scalar fast paths of syntax.h stay apart.
// A method whose result is a place (an element: `v[i]`, `front()`, `c.value()`)
// answers the element's own variable, valid until its container changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/variable.h"
#include "ivalrun/number.h"
#include "ivalrun/signature.h"

namespace ival {

class CInterpreterCore;
struct SValueMethod;

// The method `name` of values of `type` taking `count` arguments, or null;
// `known` tells whether `name` is a method of `type` at all.
const SValueMethod* FindValueMethod(uint8_t type, const std::string& name, std::size_t count,
                                    bool* known);
// Its parameters and result.
const SSignature& ValueMethodSignature(const SValueMethod& method);
// The type argument `index` is converted to before the call.
uint8_t ValueMethodParameter(const SValueMethod& method, uint8_t type, std::size_t index);
// The static type of the call's result.
uint8_t ValueMethodResult(const SValueMethod& method, uint8_t type);
// Whether the method changes its object.
bool ValueMethodChanges(const SValueMethod& method);
// Whether the method changes what others share (the document, the output),
// which makes the code unusable in a look-ahead.
bool ValueMethodHasEffect(const SValueMethod& method);
// Whether the result is a place (an element that may be assigned).
bool ValueMethodGivesPlace(const SValueMethod& method);
// Whether the method only counts its container (size, empty): its number
// is read by ValueMethodCount.
bool ValueMethodCounts(const SValueMethod& method);
// The number a counting method answers on the container `object` holds,
// unboxed.
SNum ValueMethodCount(const SValueMethod& method, const itp::CVariable& object);

// Runs `method` on the value `object` holds (the caller keeps `object`
// alive); the arguments are of the parameter types. A place is returned,
// any other result is put in `result` (and null returned). Errors name
// [begin, end).
itp::CVariable* CallValueMethod(const SValueMethod& method, const itp::CVariable& object,
                                std::vector<itp::CVariable>& arguments, itp::CVariable& result,
                                CInterpreterCore& core, int32_t begin, int32_t end);

// The element of map `object` under `key`, a default element inserted when absent.
itp::CVariable* MapElement(const itp::CVariable& object, const std::string& key);
// The element of vector `object` at `index`; error 37 at [begin, end) outside it.
itp::CVariable* VectorElement(const itp::CVariable& object, int64_t index, int32_t begin,
                              int32_t end);

}  // namespace ival
