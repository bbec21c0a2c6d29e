// The object reader of project files: the abstract `CSerReader`, the free
// reading functions every persisted class uses in its `SerRead`, and the
// typed, owning reads of object references and maps.
//
// Stream encoding (little-endian, no padding): bool and char 1 byte; short 2;
// int, long and their unsigned kinds 4; float 4; double 8; a string is an
// unsigned 4-byte length (at most `kMaxStringLength`) and its bytes; an object
// reference is a present byte (0: null), the class name, a 4-byte id and a
// 2-byte class version, then the object's fields at the id's first occurrence;
// a map is a signed 4-byte count and that many (string key, reference) pairs.
// Ownership: the reader owns what it creates until one owner adopts it
// (`readOwned`, pointer `operator>>`, `readContainer`) and frees the rest, also
// after a failure. A second adoption, adoption from inside the object's own
// fields, a wrong class or a required object missing is "file corrupt".
// A raw `readObject` result is borrowed and dies with the reader.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "persistence/objectex.h"
#include "persistence/serobject.h"

// The longest string a stream may hold, in bytes.
using limits::kMaxStringLength;

// One object reference as read: the object (null for a null reference) and the
// id it carries in the stream (meaningless for a null reference).
struct SObjectRef {
    CSerObject* object = nullptr;
    uint32_t id = 0;
};

// Whether a null reference is acceptable where an object is read.
enum class ENullRef {
    Allowed,  // a null reference yields null
    Refused,  // a null reference is "file corrupt"
};

class CSerReader {
public:
    CSerReader();
    // Frees every object this reader created and nobody adopted.
    virtual ~CSerReader();
    CSerReader(const CSerReader&) = delete;
    CSerReader& operator=(const CSerReader&) = delete;

    virtual char readChar() = 0;
    virtual unsigned char readUChar() = 0;
    // Consumes 4 bytes; answers an empty text (nothing in the system uses it).
    virtual const char* readCharPtr() = 0;
    // Consumes nothing; answers an empty text.
    virtual const char* readComment() = 0;
    // Consumes 4 bytes; answers an empty text (nothing in the system uses it).
    virtual const unsigned char* readUCharPtr() = 0;
    virtual int32_t readLong() = 0;
    virtual uint32_t readULong() = 0;
    virtual int16_t readShort() = 0;
    virtual uint16_t readUShort() = 0;
    virtual int32_t readInt() = 0;
    virtual uint32_t readUInt() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual bool readBool() = 0;
    virtual std::string readString() = 0;
    // One object reference; the object is borrowed from the reader (see above).
    virtual CSerObject* readObject() = 0;
    virtual CSerObject* readRoot() = 0;
    // The stream's read position, or -1 when the stream has failed.
    virtual int64_t getPosition() = 0;

    virtual void SetWrongVersion(int16_t version, const std::string& className);
    // The last stored version that differed from its class's version; 0 when none.
    virtual int16_t GetWrongVersion() const;
    const std::string& GetWrongClassName() const { return m_wrongClassName; }

    // One object reference together with its id: what `readObject` reads.
    virtual SObjectRef readReference() = 0;

    // Throws "file corrupt" when the referenced object cannot be given to an
    // owner: it is owned already or its fields are still being read.
    void CheckAdoptable(const SObjectRef& ref) const;
    // Hands the referenced object to the caller, who owns it from now on.
    void Adopt(const SObjectRef& ref);

protected:
    // Takes a newly created object; it counts as being read until `FinishedReading`.
    void KeepCreated(uint32_t id, std::unique_ptr<CSerObject> object);
    void FinishedReading(uint32_t id);

private:
    enum class EOwnership {
        Reading,  // created, its `SerRead` has not returned yet
        Unowned,  // fully read, still owned by the reader
        Adopted,  // handed to its one owner; the reader must not touch it again
    };
    struct SCreated {
        CSerObject* object;  // owned by the reader unless adopted
        EOwnership ownership;
    };
    const SCreated& Created(const SObjectRef& ref) const;

    int16_t m_wrongVersion = 0;                               // last mismatching stored version
    std::string m_wrongClassName;                             // class of that mismatch
    std::vector<SCreated> m_created;                          // in creation order
    std::unordered_map<uint32_t, std::size_t> m_createdById;  // object id -> index in m_created
};

// Free reading functions; each calls one reader operation and returns the reader.
CSerReader& operator>>(CSerReader& reader, std::string& value);
CSerReader& operator>>(CSerReader& reader, int32_t& value);   // a stored int or long
CSerReader& operator>>(CSerReader& reader, uint32_t& value);  // a stored unsigned long
CSerReader& operator>>(CSerReader& reader, double& value);
CSerReader& operator>>(CSerReader& reader, bool& value);

// Reads a map's entry count; a negative count is "file corrupt".
int32_t readContainerCount(CSerReader& reader);

// Raises "file corrupt" for an object of the wrong class at a place of `expected`.
[[noreturn]] void ThrowWrongClass(const SObjectRef& ref, const char* expected);
// Raises "file corrupt" for a null reference where an object is required.
[[noreturn]] void ThrowNullReference(const char* expected);

// The class name a place of type T expects, for messages.
template <class T, class = void>
struct SExpectedClass {
    static constexpr const char* kName = "CSerObject";
};
template <class T>
struct SExpectedClass<T, std::void_t<decltype(T::kClassName)>> {
    static constexpr const char* kName = T::kClassName;
};

// Adopts the object of `ref` as a T, checking ownership first (so that an
// object owned elsewhere is never touched) and then its dynamic class.
template <class T>
std::unique_ptr<T> adoptAs(CSerReader& reader, const SObjectRef& ref, ENullRef nullRef)
{
    static_assert(std::is_base_of_v<CSerObject, T>, "only persisted classes are read");
    if (ref.object == nullptr) {
        if (nullRef == ENullRef::Refused) ThrowNullReference(SExpectedClass<T>::kName);
        return nullptr;
    }
    reader.CheckAdoptable(ref);
    T* typed = dynamic_cast<T*>(ref.object);
    if (typed == nullptr) ThrowWrongClass(ref, SExpectedClass<T>::kName);
    reader.Adopt(ref);
    return std::unique_ptr<T>(typed);
}

// Reads one object reference that the caller owns from now on.
template <class T>
std::unique_ptr<T> readOwned(CSerReader& reader, ENullRef nullRef)
{
    return adoptAs<T>(reader, reader.readReference(), nullRef);
}

// The pointer form: reads an owned object of class T, or null, into `target`,
// which must not hold an object.
template <class T, class = std::enable_if_t<std::is_base_of_v<CSerObject, T>>>
CSerReader& operator>>(CSerReader& reader, T*& target)
{
    target = readOwned<T>(reader, ENullRef::Allowed).release();
    return reader;
}

// Reads a map of named objects into `map` (a map from text to pointers of a
// persisted class, in the map's own key order). Every inserted value is
// adopted by the map, which owns it from then on. A key already in the map
// keeps its first value; the repeated entry is left to the reader.
template <class Map>
CSerReader& readContainer(CSerReader& reader, Map& map)
{
    using T = std::remove_pointer_t<typename Map::mapped_type>;
    return Traced("CSerReader: readContainer", trace::kMethod, [&]() -> CSerReader& {
        const int32_t count = readContainerCount(reader);
        for (int32_t i = 0; i < count; ++i) {
            std::string key;
            reader >> key;
            const SObjectRef ref = reader.readReference();
            // A map is written in its key order, so a key read usually goes
            // after the last one: one comparison places it, not a search.
            auto place = map.end();
            if (!map.empty() && !map.key_comp()(std::prev(place)->first, key)) {
                place = map.lower_bound(key);
                if (place != map.end() && !map.key_comp()(key, place->first)) continue;
            }
            std::unique_ptr<T> value = adoptAs<T>(reader, ref, ENullRef::Refused);
            map.emplace_hint(place, std::move(key), value.get());
            // NOLINTNEXTLINE(bugprone-unused-return-value): the map owns the value now
            value.release();
        }
        return reader;
    });
}
