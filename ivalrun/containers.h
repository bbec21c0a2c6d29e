// The container values of the script language: the vectors `vbool` ...
// `vdnode`, the maps `mstrbool` ... `mstrdnode` keyed by `str`, and their
// cursors `T::cursor`.
//
// Invariants: a container holds its elements by value, each element a
// variable of the container's element type of its own (never shared with a
// variable outside, so changing an element in place changes only the
// container); copying a container (`Clone`, assignment, a by-value
// parameter) copies every element; a map is ordered by key bytes. Every
// change of a container's size, and every replacement of its contents,
// advances its generation. A cursor holds its container (so the container
// outlives it) and the generation it was made in: reading or moving through a
// cursor whose container has changed since, or through `end()`, is error 37,
// never a read of freed memory.
// Ownership: containers own their elements; a cursor shares its container.
// Not the evaluator's access path: the syntax nodes reach elements through
// the operations below (containermethods.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "interpreter/valuebase.h"
#include "interpreter/variable.h"
#include "ivalrun/number.h"
#include "ivalrun/valuedefaults.h"

namespace ival {

// Type codes of the kinds; vectors, maps and their cursors are four runs of
// eight codes in the same element order (bool, int, uint, dbl, char, str,
// node, dnode).
constexpr uint8_t kFirstVector = itp::Code(itp::ETypeCode::VBool);
constexpr uint8_t kLastVector = itp::Code(itp::ETypeCode::VDNode);
constexpr uint8_t kFirstVectorCursor = itp::Code(itp::ETypeCode::VBoolCursor);
constexpr uint8_t kLastVectorCursor = itp::Code(itp::ETypeCode::VDNodeCursor);
constexpr uint8_t kFirstMap = itp::Code(itp::ETypeCode::MStrBool);
constexpr uint8_t kLastMap = itp::Code(itp::ETypeCode::MStrDNode);
constexpr uint8_t kFirstMapCursor = itp::Code(itp::ETypeCode::MStrBoolCursor);
constexpr uint8_t kLastMapCursor = itp::Code(itp::ETypeCode::MStrDNodeCursor);
constexpr uint8_t kFormat = itp::Code(itp::ETypeCode::Format);
constexpr uint8_t kDNode = itp::Code(itp::ETypeCode::DNode);
constexpr uint8_t kFirstTable = itp::Code(itp::ETypeCode::MStrFun);
constexpr uint8_t kLastTable = itp::Code(itp::ETypeCode::DNodeMStrFun);

inline bool IsVector(uint8_t type) { return type >= kFirstVector && type <= kLastVector; }
inline bool IsMap(uint8_t type) { return type >= kFirstMap && type <= kLastMap; }
inline bool IsContainer(uint8_t type) { return IsVector(type) || IsMap(type); }
inline bool IsVectorCursor(uint8_t type)
{
    return type >= kFirstVectorCursor && type <= kLastVectorCursor;
}
inline bool IsMapCursor(uint8_t type) { return type >= kFirstMapCursor && type <= kLastMapCursor; }
inline bool IsCursor(uint8_t type) { return IsVectorCursor(type) || IsMapCursor(type); }
inline bool IsTable(uint8_t type) { return type >= kFirstTable && type <= kLastTable; }

// The element type of a container or cursor code.
uint8_t ElementType(uint8_t type);
// The cursor code of a container code, and the container code of a cursor.
inline uint8_t CursorOf(uint8_t container) { return static_cast<uint8_t>(container + 8); }
inline uint8_t ContainerOf(uint8_t cursor) { return static_cast<uint8_t>(cursor - 8); }

// A new variable holding a copy of `value` as an element of `type` (error 18
// at [begin, end) when it does not convert).
itp::CVariable ElementCopy(const itp::CVariable& value, uint8_t type, int32_t begin, int32_t end);

// Common part of vectors and maps: type and generation.
class CContainerValue : public CValueDefaults {
public:
    explicit CContainerValue(uint8_t type) : m_type(type) {}
    uint8_t GetType() const override { return m_type; }
    uint8_t ElementKind() const { return ElementType(m_type); }
    // Advances on every change of the size or the contents as a whole.
    uint64_t Generation() const { return m_generation; }
    void Changed() { ++m_generation; }
    // `out << v` is refused: a container has no text.
    std::ostream& operator<<(std::ostream& out) override;

protected:
    uint8_t m_type;             // the container's type code
    uint64_t m_generation = 0;  // see Generation
};

class CVectorValue final : public CContainerValue {
public:
    explicit CVectorValue(uint8_t type) : CContainerValue(type) {}
    CValueBase* Clone() const override;
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override
    {
        return OperatorAssign(other);
    }

    std::vector<itp::CVariable> m_items;  // each of the element type, owned
};

class CMapValue final : public CContainerValue {
public:
    explicit CMapValue(uint8_t type) : CContainerValue(type) {}
    CValueBase* Clone() const override;
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override
    {
        return OperatorAssign(other);
    }

    // The element of `key`, a default element inserted when absent.
    itp::CVariable& At(const std::string& key);

    std::map<std::string, itp::CVariable> m_items;  // ordered by key bytes
};

// A position in a vector or a map; see the invariants above.
class CCursorValue final : public CValueDefaults {
public:
    explicit CCursorValue(uint8_t type) : m_type(type) {}
    // A cursor at index `index` of `vector` (its size is `end()`).
    CCursorValue(uint8_t type, const itp::CVariable& vector, std::size_t index);
    // A cursor at `position` of `map`.
    CCursorValue(uint8_t type, const itp::CVariable& map,
                 std::map<std::string, itp::CVariable>::iterator position);
    CValueBase* Clone() const override { return new CCursorValue(*this); }
    uint8_t GetType() const override { return m_type; }
    itp::CVariable OperatorAssign(const itp::CVariable& other) override;
    itp::CVariable OperatorInit(const itp::CVariable& other) override
    {
        return OperatorAssign(other);
    }

    // The element under the cursor; error 37 at [begin, end) at `end()` or
    // when the container changed since.
    itp::CVariable& Element(int32_t begin, int32_t end);
    // The key under a map cursor; the same errors.
    const std::string& Key(int32_t begin, int32_t end);
    // Moves one step (`forward` or back); error 37 beyond either end or when
    // the container changed since.
    void Step(bool forward, int32_t begin, int32_t end);
    // Same container and position; error 37 when either is stale.
    bool Equals(CCursorValue& other, int32_t begin, int32_t end);

private:
    CCursorValue(const CCursorValue&) = default;
    // Error 37 unless the cursor's container is there and unchanged.
    void CheckFresh(int32_t begin, int32_t end) const;
    bool AtEnd() const;

    uint8_t m_type;              // the cursor's type code
    itp::CVariable m_container;  // shared: keeps the container alive; undefined when none
    uint64_t m_generation = 0;   // the container's generation when the position was taken
    std::size_t m_index = 0;     // vectors: the element index (the size is end())
    std::map<std::string, itp::CVariable>::iterator m_position;  // maps: valid while fresh
};

}  // namespace ival
