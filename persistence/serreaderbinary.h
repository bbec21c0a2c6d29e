// The binary object reader: decodes one project file's object stream.
//
// Reads from an input stream it does not own (the caller keeps it open while
// reading). Every read either yields a fully defined value or raises a
// `CObjectEx`: "file error" when the stream fails, "file corrupt" when it ends
// early. Objects are re-created by class name through the factory registry
// and found again by id through the object-id table; a failure inside an
// object's fields arrives as "serialize error", except "file error" and
// "file corrupt", which pass unchanged because they describe the whole stream.
// One reader reads one stream on one thread; object ids mean nothing outside
// it. See persistence/serreader.h for the encoding and for who owns the
// objects read.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>

#include "foundation/limits.h"
#include "persistence/hashtable.h"
#include "persistence/serreader.h"

// How deeply objects may nest inside each other's fields; a deeper stream
// is refused as "file corrupt" before it can exhaust the stack.
using limits::kMaxObjectNesting;

class CSerReaderBinary : public CSerReader {
public:
    explicit CSerReaderBinary(std::istream& stream);
    ~CSerReaderBinary() override;

    char readChar() override;
    unsigned char readUChar() override;
    const char* readCharPtr() override;
    const char* readComment() override;
    const unsigned char* readUCharPtr() override;
    int32_t readLong() override;
    uint32_t readULong() override;
    int16_t readShort() override;
    uint16_t readUShort() override;
    int32_t readInt() override;
    uint32_t readUInt() override;
    float readFloat() override;
    double readDouble() override;
    bool readBool() override;
    std::string readString() override;
    CSerObject* readObject() override;
    CSerObject* readRoot() override;
    int64_t getPosition() override;
    SObjectRef readReference() override;

private:
    // Reads exactly `count` bytes or raises "file error" / "file corrupt".
    void readBytes(char* buffer, std::size_t count);
    // Reads sizeof(Unsigned) bytes as a little-endian unsigned number.
    template <typename Unsigned>
    Unsigned readLittleEndian();

    std::istream& m_stream;                      // not owned
    int64_t m_offset = 0;                        // bytes consumed so far, for messages
    int m_nesting = 0;                           // objects whose fields are being read
    std::unique_ptr<CHashtable> m_pObjectTable;  // object id -> object created for it
};
