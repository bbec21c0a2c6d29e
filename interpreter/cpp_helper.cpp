/*
 * Answers what the type checks ask about one-byte type codes: what a code is called, whether it is
 * numeric, whether it converts to another, and which of two return variables stands for both. The
 * answers build on each other: the merge uses the conversion test, which uses the numeric range,
 * and a failed merge puts both type names into its error. The file keeps no state of its own
 * beyond constant tables.
 */
#include "interpreter/cpp_helper.h"

#include <cstddef>
#include <iterator>

#include "foundation/trace.h"
#include "interpreter/mv_mverror.h"
#include "interpreter/restextscpp.h"
#include "interpreter/variable.h"

namespace itp {
namespace {

constexpr const char* kUnknownType = "unknown type";
constexpr const char* kWideFormat = "boost::wformat";

// Names by code, 0 to `ETypeCode::LastNamed`; null where a code has no name.
constexpr const char* kTypeNames[] = {
    "undefined",
    "void",
    "NULL",
    "bool",
    "int",
    "unsigned int",
    "unsigned long",
    "float",
    "double",
    "char",
    "str",
    "boost::format",
    "vbool",
    "vint",
    "vuint",
    "vdbl",
    "vchar",
    "vstr",
    "vnode",
    "vdnode",
    "vbool::cursor",
    "vint::cursor",
    "vuint::cursor",
    "vdbl::cursor",
    "vchar::cursor",
    "vstr::cursor",
    "vnode::cursor",
    "vdnode::cursor",
    "mstrbool",
    "mstrint",
    "mstruint",
    "mstrdbl",
    "mstrchar",
    "mstrstr",
    "mstrnode",
    "mstrdnode",
    "mstrbool::cursor",
    "mstrint::cursor",
    "mstruint::cursor",
    "mstrdbl::cursor",
    "mstrchar::cursor",
    "mstrstr::cursor",
    "mstrnode::cursor",
    "mstrdnode::cursor",
    "function",
    "mstrfun",
    "bool_mstrfun",
    "int_mstrfun",
    "uint_mstrfun",
    "dbl_mstrfun",
    "str_mstrfun",
    "node_mstrfun",
    "dnode_mstrfun",
    "scope",
    "stream",
    "node",
    "dnode",
    "State",
    nullptr,
    "type",
};
// The codes index the table directly, so a new last code needs its entry here: 59 + 1 = 60. The
// size check cannot notice two swapped names.
static_assert(std::size(kTypeNames) == std::size_t{Code(ETypeCode::LastNamed)} + 1,
              "one name entry per named type code");

// The return state of a part: 0 returns nothing, 1 on some paths, 2 on every path.
enum class EReturnState : uint8_t {
    None = 0,
    Some = 1,
    Every = 2,
};

EReturnState ReturnState(const CVariable& part) { return EReturnState{part.GetRet()}; }

}  // namespace

std::string TypeName(uint8_t type, bool wide)
{
    if (type == Code(ETypeCode::Format) && wide) return kWideFormat;
    // The bound is tested before the table is read, as any byte from 60 to 255 may arrive; code 58
    // passes the bound but holds null, from which no string may be built.
    if (type >= std::size(kTypeNames) || kTypeNames[type] == nullptr) return kUnknownType;
    return kTypeNames[type];
}

bool IsNumeric(uint8_t type)
{
    return Traced("cpp_helper: IsNumeric", trace::kAccessor, [&] {
        return type >= Code(ETypeCode::FirstNumeric) && type <= Code(ETypeCode::LastNumeric);
    });
}

bool IsConvertible(uint8_t from, uint8_t to)
{
    return Traced("cpp_helper: IsConvertible", trace::kAccessor, [&] {
        // The test has a direction: Null (2) to Int (4) holds by the third clause, while 4 to 2
        // fails all of them.
        return from == to || (IsNumeric(from) && IsNumeric(to)) ||
               (IsNumeric(to) && from == Code(ETypeCode::Null)) ||
               (from == Code(ETypeCode::Void) && to == Code(ETypeCode::Undefined));
    });
}

CVariable EstimateReturnType(const CVariable& first, const CVariable& second, bool alternatives,
                             int32_t position)
{
    return Traced("cpp_helper: EstimateReturnType", trace::kAccessor, [&]() -> CVariable {
        const EReturnState a = ReturnState(first);
        const EReturnState b = ReturnState(second);
        if (a == b) {
            // Two parts that return nothing have no types to compare. Otherwise the conversion is
            // tested from `first` to `second`.
            if (a != EReturnState::None && !IsConvertible(first.GetValType(), second.GetValType()))
                ThrowICppError(restextscpp::kIncompatibleReturns, position,
                               TypeName(first.GetValType()), TypeName(second.GetValType()));
            return first;
        }
        // Between "some paths" and "every path" the weaker state wins among
        // alternatives and the stronger one in a sequence.
        if (a == EReturnState::Some && b == EReturnState::Every)
            return alternatives ? first : second;
        // For example, Every then Some yields `second` among alternatives and `first` in a
        // sequence.
        if (a == EReturnState::Every && b == EReturnState::Some)
            return alternatives ? second : first;
        // States 0 to 2 get here only if exactly one is None; the other part's variable is the
        // result.
        return a == EReturnState::None ? second : first;
    });
}

}  // namespace itp
