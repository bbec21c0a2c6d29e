// The writer interface that every persisted class's `SerWrite` writes to.
//
// The engine only reads project files, so it holds no implementation: a writer
// (the separate editor, or a test's stream builder) produces exactly the
// encoding described in persistence/serreader.h, so that the reader reads back
// what it wrote. An implementation gives each distinct object one id, writes
// an object reference's class name from `GetClassName` and its version from
// `GetClassVersion`, and writes the object's fields (its `SerWrite`) only at
// the object's first reference.
// Every value has a fixed width: no `long`, no `const char*` reaches it.
#pragma once

#include <cstdint>
#include <string>

#include "persistence/serobject.h"

class CSerWriter {
public:
    virtual ~CSerWriter() = default;

    virtual void writeChar(char value) = 0;
    virtual void writeUChar(unsigned char value) = 0;
    virtual void writeLong(int32_t value) = 0;
    virtual void writeULong(uint32_t value) = 0;
    virtual void writeShort(int16_t value) = 0;
    virtual void writeUShort(uint16_t value) = 0;
    virtual void writeInt(int32_t value) = 0;
    virtual void writeUInt(uint32_t value) = 0;
    virtual void writeFloat(float value) = 0;
    virtual void writeDouble(double value) = 0;
    virtual void writeBool(bool value) = 0;
    virtual void writeString(const std::string& value) = 0;
    // An object reference; a null pointer is written as a null reference.
    virtual void writeObject(const CSerObject* object) = 0;
    // An object reference to an object that is always present.
    virtual void writeObject(const CSerObject& object) = 0;
};

// Free writing functions; each forwards to one write operation and returns the writer.
CSerWriter& operator<<(CSerWriter& writer, const std::string& value);
CSerWriter& operator<<(CSerWriter& writer, int32_t value);   // a stored int or long
CSerWriter& operator<<(CSerWriter& writer, uint32_t value);  // a stored unsigned long
CSerWriter& operator<<(CSerWriter& writer, double value);
CSerWriter& operator<<(CSerWriter& writer, bool value);
// A literal would otherwise be written as a bool.
CSerWriter& operator<<(CSerWriter& writer, const char* value) = delete;

// Writes a map of named objects: the count, then each key and its object in
// the map's order.
template <class Map>
CSerWriter& writeContainer(CSerWriter& writer, const Map& map)
{
    writer << static_cast<int32_t>(map.size());
    for (const auto& [key, object] : map) {
        writer << key;
        writer.writeObject(static_cast<const CSerObject*>(object));
    }
    return writer;
}
