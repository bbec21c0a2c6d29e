// Test-only: a one-line dump of an option store, read back from what its own
// `SerWrite` writes, so that a test compares a readable text:
//
//     name: Section[key=value key2=value2#comment] Other[]
//
// An option whose object name differs from its key shows as "key:name=value".
// Sections and options appear in the order the store writes them.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/options.h"
#include "tests/support/mvp_writer.h"

namespace options_dump {

class CBytes {
public:
    explicit CBytes(const std::string& bytes) : m_bytes(bytes) {}
    uint32_t UInt()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t{Byte()} << (8 * i);
        return value;
    }
    uint8_t Byte() { return static_cast<uint8_t>(m_bytes.at(m_at++)); }
    std::string String()
    {
        const uint32_t length = UInt();
        std::string text = m_bytes.substr(m_at, length);
        m_at += length;
        return text;
    }
    // Skips a reference head; answers its class name ("" for a null reference).
    std::string RefHead()
    {
        if (Byte() == 0) return "";
        std::string className = String();
        m_at += 4 + 2;  // id and version
        return className;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

}  // namespace options_dump

inline std::string DumpOptions(const COptions& options)
{
    CMvpWriter writer;
    options.SerWrite(writer);
    options_dump::CBytes in(writer.Bytes());
    std::string dump = in.String() + ":";
    for (uint32_t sections = in.UInt(); sections > 0; --sections) {
        dump += " " + in.String();
        in.RefHead();
        in.String();  // the section's own name
        dump += "[";
        const uint32_t count = in.UInt();
        for (uint32_t i = 0; i < count; ++i) {
            const std::string key = in.String();
            in.RefHead();
            const std::string name = in.String();
            const std::string comment = in.String();
            const std::string text = in.String();
            if (i != 0) dump += " ";
            dump += key;
            if (name != key) dump += ":" + name;
            dump += "=" + text;
            if (!comment.empty()) dump += "#" + comment;
        }
        dump += "]";
    }
    return dump;
}
