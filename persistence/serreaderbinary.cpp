/*
 * Turns the bytes of a stream into values and object graphs. Numbers are assembled by
 * `readLittleEndian` from what `readBytes` delivers, the one place that takes data from the stream
 * and tells a failed stream from one that ended. `readReference` builds on these reads, and the
 * `SerRead` it starts calls back into the same reader, so nested objects recurse through it. The
 * calls share one stream position, so fields must be read in the order and with the widths in
 * which they were written.
 */
#include "persistence/serreaderbinary.h"

#include <cstring>

#include "foundation/limits.h"
#include "foundation/stackguard.h"
#include "persistence/classfactory.h"

namespace {
// The object-id table is sized for this many objects.
constexpr uint32_t kObjectTableRequest = 127;
// Both empty texts have static storage: a caller may keep the pointer after the reader is gone and
// must not free it.
constexpr const char* kEmptyText = "";
constexpr unsigned char kEmptyUText[] = {0};
// `readCharPtr` and `readUCharPtr` skip this many bytes.
constexpr std::size_t kPointerWidth = 4;

// Objects whose fields are being read at once; a stream nested deeper, or
// deep enough to run the thread's stack low, is "file corrupt".
const utl::SDepthLimit kObjectNesting{"objects nested too deeply", limits::kMaxObjectNesting,
                                      limits::kStackReserve};
}  // namespace

// `m_offset` starts at 0 wherever the stream stands, so byte numbers in messages count from the
// reader's starting point.
CSerReaderBinary::CSerReaderBinary(std::istream& stream)
    : m_stream(stream), m_pObjectTable(std::make_unique<CHashtable>(kObjectTableRequest))
{}

CSerReaderBinary::~CSerReaderBinary() = default;

// Counts what arrived before judging it. With 2 bytes left at offset 10, a 4-byte read moves
// `m_offset` to 12 and reports "stream ends at byte 12, 2 more bytes expected".
void CSerReaderBinary::readBytes(char* buffer, std::size_t count)
{
    if (count == 0) return;
    // An earlier short read leaves both the eof and the fail bit set; that is an ended stream, not
    // a failed one, and falls through to "file corrupt" with nothing got.
    if (m_stream.bad() || (m_stream.fail() && !m_stream.eof())) {
        throw CObjectEx(CObjectEx::ECode::FileError,
                        "the stream failed before byte " + std::to_string(m_offset));
    }
    std::streamsize got = 0;
    if (!m_stream.eof()) {
        m_stream.read(buffer, static_cast<std::streamsize>(count));
        got = m_stream.gcount();
    }
    m_offset += got;
    if (static_cast<std::size_t>(got) == count) return;
    if (m_stream.bad()) {
        throw CObjectEx(CObjectEx::ECode::FileError,
                        "read error at byte " + std::to_string(m_offset));
    }
    throw CObjectEx(CObjectEx::ECode::FileCorrupt,
                    "stream ends at byte " + std::to_string(m_offset) + ", " +
                        std::to_string(count - static_cast<std::size_t>(got)) +
                        " more bytes expected");
}

// Works from the last byte down, so the result does not depend on the host's byte order: 05 01
// gives 0x01 first, then 0x0105 = 261.
template <typename Unsigned>
Unsigned CSerReaderBinary::readLittleEndian()
{
    unsigned char bytes[sizeof(Unsigned)];
    readBytes(reinterpret_cast<char*>(bytes), sizeof bytes);
    Unsigned value = 0;
    for (std::size_t i = sizeof bytes; i-- > 0;)
        value = static_cast<Unsigned>((value << 8) | bytes[i]);
    return value;
}

char CSerReaderBinary::readChar()
{
    return Traced("CSerReaderBinary::readChar", trace::kMethod,
                  [&] { return static_cast<char>(readLittleEndian<uint8_t>()); });
}

unsigned char CSerReaderBinary::readUChar()
{
    return Traced("CSerReaderBinary::readUChar", trace::kMethod,
                  [&] { return static_cast<unsigned char>(readLittleEndian<uint8_t>()); });
}

const char* CSerReaderBinary::readCharPtr()
{
    return Traced("CSerReaderBinary::readCharPtr", trace::kMethod, [&] {
        char skipped[kPointerWidth];
        // The bytes are read, not seeked over, so a stream that ends within them still raises
        // "file corrupt".
        readBytes(skipped, sizeof skipped);
        return kEmptyText;
    });
}

const char* CSerReaderBinary::readComment()
{
    return Traced("CSerReaderBinary::readComment", trace::kMethod, [&] { return kEmptyText; });
}

const unsigned char* CSerReaderBinary::readUCharPtr()
{
    return Traced("CSerReaderBinary::readUCharPtr", trace::kMethod, [&] {
        char skipped[kPointerWidth];
        readBytes(skipped, sizeof skipped);
        return kEmptyUText;
    });
}

// Decodes as unsigned and then reinterprets the sign: FF FF FF FF becomes -1. `readInt` and
// `readShort` do the same.
int32_t CSerReaderBinary::readLong()
{
    return Traced("CSerReaderBinary::readLong", trace::kMethod,
                  [&] { return static_cast<int32_t>(readLittleEndian<uint32_t>()); });
}

uint32_t CSerReaderBinary::readULong()
{
    return Traced("CSerReaderBinary::readULong", trace::kMethod,
                  [&] { return readLittleEndian<uint32_t>(); });
}

int16_t CSerReaderBinary::readShort()
{
    return Traced("CSerReaderBinary::readShort", trace::kMethod,
                  [&] { return static_cast<int16_t>(readLittleEndian<uint16_t>()); });
}

uint16_t CSerReaderBinary::readUShort()
{
    return Traced("CSerReaderBinary::readUShort", trace::kMethod,
                  [&] { return readLittleEndian<uint16_t>(); });
}

int32_t CSerReaderBinary::readInt()
{
    return Traced("CSerReaderBinary::readInt", trace::kMethod,
                  [&] { return static_cast<int32_t>(readLittleEndian<uint32_t>()); });
}

uint32_t CSerReaderBinary::readUInt()
{
    return Traced("CSerReaderBinary::readUInt", trace::kMethod,
                  [&] { return readLittleEndian<uint32_t>(); });
}

// The four bytes are first put together as an integer, then its bit pattern is copied; a cast of
// the number would convert its value instead. `readDouble` does this with eight.
float CSerReaderBinary::readFloat()
{
    return Traced("CSerReaderBinary::readFloat", trace::kMethod, [&] {
        const uint32_t bits = readLittleEndian<uint32_t>();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    });
}

double CSerReaderBinary::readDouble()
{
    return Traced("CSerReaderBinary::readDouble", trace::kMethod, [&] {
        const uint64_t bits = readLittleEndian<uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    });
}

bool CSerReaderBinary::readBool()
{
    // Any nonzero byte counts as true, not just 1.
    return Traced("CSerReaderBinary::readBool", trace::kMethod,
                  [&] { return readLittleEndian<uint8_t>() != 0; });
}

std::string CSerReaderBinary::readString()
{
    return Traced("CSerReaderBinary::readString", trace::kMethod, [&] {
        const uint32_t length = readLittleEndian<uint32_t>();
        // Checked before the allocation, since a damaged length could ask for almost 4 GiB.
        if (length > kMaxStringLength) throw CObjectEx(CObjectEx::ECode::StringTooLong, "");
        std::string text(length, '\0');
        readBytes(text.data(), length);
        return text;
    });
}

SObjectRef CSerReaderBinary::readReference()
{
    return Traced("CSerReaderBinary::readReference", trace::kMethod, [&]() -> SObjectRef {
        if (!readBool()) return {};
        const std::string className = readString();
        const auto id = static_cast<uint32_t>(readLong());
        const int16_t version = readShort();
        // The class name and version are consumed even for a known id, because they are stored
        // with each non-null reference; here they are ignored, and no fields follow.
        if (m_pObjectTable->contains(id)) return {m_pObjectTable->item(id), id};
        // Entered only for a new object: a reference to a known id reads no fields and goes no
        // deeper.
        const utl::CDepthGuard nested(m_nesting, kObjectNesting, [](const std::string& text) {
            throw CObjectEx(CObjectEx::ECode::FileCorrupt, text);
        });

        // A name with a zero byte in it names no class, even if its start does.
        std::unique_ptr<CSerObject> created;
        if (className.find('\0') == std::string::npos)
            created = dynamic::CreateObject(className.c_str());
        if (!created) throw CObjectEx(CObjectEx::ECode::CannotCreate, "Type: " + className);
        created->SetStoredVersion(version);
        // A differing version is reported but does not stop the read; `SerRead` runs with the
        // stored version already set.
        if (version != created->GetClassVersion()) SetWrongVersion(version, className);

        CSerObject* object = created.get();
        // The reader takes ownership before anything else can throw, so a failure in the fields
        // does not leak the object.
        KeepCreated(id, std::move(created));
        // Registered before its fields are read: a reference to its own id
        // inside them yields the object itself.
        m_pObjectTable->insert(id, object);
        try {
            object->SerRead(*this);
        } catch (const CObjectEx& e) {
            // A cut stream keeps its code through every nesting level. Other codes change on the
            // way out: an unknown class gives "cannot create" at the outermost reference, but
            // "serialize error" when it lies inside another object's fields.
            if (e.GetCode() == CObjectEx::ECode::FileError ||
                e.GetCode() == CObjectEx::ECode::FileCorrupt) {
                throw;
            }
            throw CObjectEx(CObjectEx::ECode::SerializeError, "");
        } catch (...) {
            throw CObjectEx(CObjectEx::ECode::SerializeError, "");
        }
        // Reached only on success; an object whose fields failed stays marked as being read and
        // cannot be adopted.
        FinishedReading(id);
        return {object, id};
    });
}

CSerObject* CSerReaderBinary::readObject()
{
    return Traced("CSerReaderBinary::readObject", trace::kMethod,
                  [&] { return readReference().object; });
}

// Reads exactly as `readObject` does; the root has no encoding of its own.
CSerObject* CSerReaderBinary::readRoot()
{
    return Traced("CSerReaderBinary::readRoot", trace::kMethod,
                  [&] { return readReference().object; });
}

int64_t CSerReaderBinary::getPosition()
{
    // A short read sets the fail bit, so the position is -1 after a truncated read, while
    // `m_offset` still holds the count.
    if (m_stream.fail()) return -1;
    return static_cast<int64_t>(m_stream.tellg());
}
