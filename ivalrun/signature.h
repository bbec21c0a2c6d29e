// Internal to ivalrun/: the signatures of the built-in methods, written one
// way for the four method tables (the parse state `xState`, `node`, `str`
// and the heap kinds of valuemethods.h) and checked one way.
//
// A signature is a result kind, the parameter kinds and how many of the
// parameters must be given; the others may be left out, from the end. Each
// kind is one letter:
//   v void     b bool     i int        u unsigned int    d double    s str
//   N node     D dnode    f a function of a function table
//   e the element type of the object    c a cursor of the object
//   # any number, taken as it is        t a text: str or char, taken as it is
// Only "e" and "c" depend on the object's type; the others stand for
// themselves. Constants only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ival {

class CNode;

struct SSignature {
    char result;             // the result's kind
    const char* parameters;  // one kind per parameter
    std::size_t required;    // parameters that must be given
};

// How many parameters the signature names.
constexpr std::size_t ParameterCount(const SSignature& signature)
{
    std::size_t count = 0;
    while (signature.parameters[count] != '\0') ++count;
    return count;
}

// Whether a call may give `count` arguments.
constexpr bool AcceptsCount(const SSignature& signature, std::size_t count)
{
    return count >= signature.required && count <= ParameterCount(signature);
}

// The type code of a kind, for an object of type `object`; "#" is an int
// and "t" a str here.
uint8_t KindType(char kind, uint8_t object);

// The type of parameter `index`, which an argument is converted to.
inline uint8_t ParameterType(const SSignature& signature, std::size_t index, uint8_t object)
{
    return KindType(signature.parameters[index], object);
}

// The static type of the call's result.
inline uint8_t ResultType(const SSignature& signature, uint8_t object)
{
    return KindType(signature.result, object);
}

// Raises the conversion error at `argument` when it does not fit
// parameter `index`: "#" takes any number, "t" a str or a char, the other
// kinds what converts to their type.
void CheckArgument(const SSignature& signature, std::size_t index, const CNode& argument,
                   uint8_t object);

}  // namespace ival
