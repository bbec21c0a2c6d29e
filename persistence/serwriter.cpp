/*
 * Lets persisted classes write values with `<<`: the static type of the argument picks the
 * overload, which makes one write call inside a trace scope and returns the same writer, so that
 * calls can be chained.
 */
#include "persistence/serwriter.h"

#include "foundation/trace.h"

CSerWriter& operator<<(CSerWriter& writer, const std::string& value)
{
    return Traced("CSerWriter: operator<<(const std::string&)", trace::kMethod,
                  [&]() -> CSerWriter& {
                      writer.writeString(value);
                      return writer;
                  });
}

// Narrower integers such as `int16_t` promote to this overload and take 4 bytes. A 64-bit integer
// matches several overloads equally well and does not compile, hence the cast of the map size in
// `writeContainer`.
CSerWriter& operator<<(CSerWriter& writer, int32_t value)
{
    return Traced("CSerWriter: operator<<(const long)", trace::kMethod, [&]() -> CSerWriter& {
        writer.writeLong(value);
        return writer;
    });
}

CSerWriter& operator<<(CSerWriter& writer, uint32_t value)
{
    return Traced("CSerWriter: operator<<(const unsigned long)", trace::kMethod,
                  [&]() -> CSerWriter& {
                      writer.writeULong(value);
                      return writer;
                  });
}

CSerWriter& operator<<(CSerWriter& writer, double value)
{
    return Traced("CSerWriter: operator<<(const double)", trace::kMethod, [&]() -> CSerWriter& {
        writer.writeDouble(value);
        return writer;
    });
}

CSerWriter& operator<<(CSerWriter& writer, bool value)
{
    return Traced("CSerWriter: operator<<(const bool)", trace::kMethod, [&]() -> CSerWriter& {
        writer.writeBool(value);
        return writer;
    });
}
