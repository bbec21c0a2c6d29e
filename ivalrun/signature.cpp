/*
 * Turns the one-letter kinds of a signature into type codes and checks a call's arguments against
 * them, one argument at a time; it keeps no state, and a mismatch ends in RaiseError at the
 * argument's place.
 */
#include "ivalrun/signature.h"

#include "interpreter/cpp_helper.h"
#include "ivalrun/containers.h"
#include "ivalrun/errors.h"
#include "ivalrun/number.h"
#include "ivalrun/syntax.h"

namespace ival {

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): kind then object type, as a signature reads
uint8_t KindType(char kind, uint8_t object)
{
    switch (kind) {
    case 'v':
        return kVoid;
    case 'b':
        return kBool;
    case 'i':
        return kInt;
    case 'u':
        return kUInt;
    case 'd':
        return kDouble;
    case 's':
        return kStr;
    case 'N':
        return kNode;
    case 'D':
        return kDNode;
    case 'f':
        return kFunction;
    case 'e':
        return ElementType(object);
    case 'c':
        return CursorOf(object);
    // CheckArgument tests '#' and 't' itself, so a double fits '#' although this answers int;
    // there the code only names the expected type in the error.
    case '#':
        return kInt;
    case 't':
        return kStr;
    default:
        return kVoid;
    }
}

void CheckArgument(const SSignature& signature, std::size_t index, const CNode& argument,
                   uint8_t object)
{
    // The index must be below ParameterCount, since no bound is tested here.
    const char kind = signature.parameters[index];
    const uint8_t from = argument.GetType();
    bool fits;
    if (kind == '#')
        fits = IsNum(from);
    else if (kind == 't')
        fits = from == kStr || from == kChar;
    else
        fits = itp::IsConvertible(from, KindType(kind, object));
    if (!fits)
        RaiseError(kCannotConvert, argument.Begin(), argument.End(), itp::TypeName(from),
                   itp::TypeName(KindType(kind, object)));
}

}  // namespace ival
