/*
 * Copies, assigns and looks up script vectors and maps, and moves cursors over them. Elements are
 * copied one by one through ElementCopy, so a copy has the element type of its container.
 * Assignment and insertion of a new key advance the container's generation. A cursor compares that
 * number with the one it recorded before it uses its index or iterator, so the freshness check has
 * to come first in each cursor operation.
 */
#include "ivalrun/containers.h"

#include "interpreter/cpp_helper.h"
#include "ivalrun/errors.h"
#include "ivalrun/values.h"

namespace ival {
namespace {

// Indexed by a code's offset within its run, so the order here must match the order of the type
// codes.
constexpr uint8_t kElementTypes[] = {kBool, kInt, kUInt, kDouble, kChar, kStr, kNode, kDNode};
constexpr uint8_t kKindsPerRun = sizeof(kElementTypes);

// Shared by the cursor failures: a changed or absent container, reading at the end, and stepping
// beyond either end.
[[noreturn]] void RaiseStale(int32_t begin, int32_t end)
{
    RaiseError(kIndexOutOfRange, begin, end, "", "", std::string(": cursor"));
}

// The container of the same type as `self` that `other` holds; error 22 otherwise.
template <class T>
T& SameKind(const char* operation, const itp::CValueBase& self, const itp::CVariable& other)
{
    // The cast rejects a null value and other classes. The type comparison is still needed,
    // because vectors of different element types share one class, as do maps.
    auto* container = dynamic_cast<T*>(other.GetValue());
    if (container == nullptr || container->GetType() != self.GetType())
        RaiseError(kOperatorOnOperands, 0, 0, operation, itp::TypeName(self.GetType()),
                   itp::TypeName(other.GetValType()));
    return *container;
}

}  // namespace

// The offset in the run selects the element: kFirstMap + 2 and kFirstMapCursor + 2 both give
// kUInt. A code outside the four runs gives 0.
uint8_t ElementType(uint8_t type)
{
    if (IsVector(type)) return kElementTypes[type - kFirstVector];
    if (IsVectorCursor(type)) return kElementTypes[type - kFirstVectorCursor];
    if (IsMap(type)) return kElementTypes[type - kFirstMap];
    if (IsMapCursor(type)) return kElementTypes[type - kFirstMapCursor];
    return 0;
}
// A longer run would make ElementType read past the table.
static_assert(kLastVector - kFirstVector + 1 == kKindsPerRun &&
                  kLastMap - kFirstMap + 1 == kKindsPerRun,
              "one element type per container code");
// CursorOf and ContainerOf add and subtract this eight.
static_assert(kFirstVectorCursor == kFirstVector + 8 && kFirstMapCursor == kFirstMap + 8,
              "a cursor code is its container's code plus eight");

// Convertibility is tested before copying so that the error can name both types.
itp::CVariable ElementCopy(const itp::CVariable& value, uint8_t type, int32_t begin, int32_t end)
{
    if (!itp::IsConvertible(value.GetValType(), type))
        RaiseError(kCannotConvert, begin, end, itp::TypeName(value.GetValType()),
                   itp::TypeName(type));
    return MakeConvertedCopy(value, type, begin);
}

std::ostream& CContainerValue::operator<<(std::ostream&)
{
    RaiseError(kCannotWriteToOut, 0, 0, itp::TypeName(m_type), "");
}

// The copy starts at generation 0, whatever the source's generation is.
itp::CValueBase* CVectorValue::Clone() const
{
    auto* copy = new CVectorValue(m_type);
    copy->m_items.reserve(m_items.size());
    for (const itp::CVariable& item : m_items)
        copy->m_items.push_back(ElementCopy(item, ElementKind(), 0, 0));
    return copy;
}

itp::CVariable CVectorValue::OperatorAssign(const itp::CVariable& other)
{
    // The source must have exactly this vector's type; elements are not converted between, say, a
    // vector of int and one of double.
    CVectorValue& source = SameKind<CVectorValue>("=", *this, other);
    // Self-assignment changes nothing, so existing cursors stay fresh.
    if (&source != this) {
        // The new elements are built aside: if copying one raises an error, this vector and its
        // generation are untouched.
        std::vector<itp::CVariable> items;
        items.reserve(source.m_items.size());
        for (const itp::CVariable& item : source.m_items)
            items.push_back(ElementCopy(item, ElementKind(), 0, 0));
        m_items.swap(items);
        Changed();
    }
    return itp::CVariable(this, false);
}

itp::CValueBase* CMapValue::Clone() const
{
    auto* copy = new CMapValue(m_type);
    for (const auto& [key, item] : m_items)
        copy->m_items.emplace(key, ElementCopy(item, ElementKind(), 0, 0));
    return copy;
}

itp::CVariable CMapValue::OperatorAssign(const itp::CVariable& other)
{
    CMapValue& source = SameKind<CMapValue>("=", *this, other);
    if (&source != this) {
        // Built aside for the same reason as in the vector's assignment.
        std::map<std::string, itp::CVariable> items;
        for (const auto& [key, item] : source.m_items)
            items.emplace(key, ElementCopy(item, ElementKind(), 0, 0));
        m_items.swap(items);
        Changed();
    }
    return itp::CVariable(this, false);
}

itp::CVariable& CMapValue::At(const std::string& key)
{
    // One search serves both lookup and insertion. With keys "a" and "c", asking for "b" stops at
    // "c", which is the right hint for placing "b" before it.
    auto found = m_items.lower_bound(key);
    if (found == m_items.end() || found->first != key) {
        found = m_items.emplace_hint(found, key,
                                     itp::CVariable(MakeDefaultValue(ElementKind()), false));
        // A std::map insertion leaves iterators valid, but the size has changed, so cursors made
        // earlier become stale by rule.
        Changed();
    }
    return found->second;
}

// The variable must already hold a container, as the cast is unchecked. An index equal to the size
// is accepted and means the end.
CCursorValue::CCursorValue(uint8_t type, const itp::CVariable& vector, std::size_t index)
    : m_type(type),
      m_container(vector),
      m_generation(static_cast<CContainerValue*>(vector.GetValue())->Generation()),
      m_index(index)
{}

// The position must come from this same map, or later comparisons with its end would be undefined.
CCursorValue::CCursorValue(uint8_t type, const itp::CVariable& map,
                           std::map<std::string, itp::CVariable>::iterator position)
    : m_type(type),
      m_container(map),
      m_generation(static_cast<CContainerValue*>(map.GetValue())->Generation()),
      m_position(position)
{}

itp::CVariable CCursorValue::OperatorAssign(const itp::CVariable& other)
{
    auto* source = dynamic_cast<CCursorValue*>(other.GetValue());
    if (source == nullptr || source->m_type != m_type)
        RaiseError(kOperatorOnOperands, 0, 0, "=", itp::TypeName(m_type),
                   itp::TypeName(other.GetValType()));
    if (source != this) {
        m_container = source->m_container;
        // The source's recorded generation is taken over, not the container's current one, so a
        // copy of a stale cursor is stale too.
        m_generation = source->m_generation;
        m_index = source->m_index;
        m_position = source->m_position;
    }
    return itp::CVariable(this, false);
}

void CCursorValue::CheckFresh(int32_t begin, int32_t end) const
{
    // A null result covers a cursor that was given a type but no container yet.
    auto* container = dynamic_cast<CContainerValue*>(m_container.GetValue());
    if (container == nullptr || container->Generation() != m_generation) RaiseStale(begin, end);
}

// Call after CheckFresh: the casts are unchecked, and a stale map iterator may point to an erased
// element.
bool CCursorValue::AtEnd() const
{
    if (IsVectorCursor(m_type))
        return m_index >= static_cast<CVectorValue*>(m_container.GetValue())->m_items.size();
    return m_position == static_cast<CMapValue*>(m_container.GetValue())->m_items.end();
}

// Returns the stored element itself, so a write through the reference changes the container
// without advancing its generation.
itp::CVariable& CCursorValue::Element(int32_t begin, int32_t end)
{
    CheckFresh(begin, end);
    if (AtEnd()) RaiseStale(begin, end);
    if (IsVectorCursor(m_type))
        return static_cast<CVectorValue*>(m_container.GetValue())->m_items[m_index];
    return m_position->second;
}

// Precondition: a map cursor, since a vector cursor's position is its index and m_position is not
// set for it.
const std::string& CCursorValue::Key(int32_t begin, int32_t end)
{
    CheckFresh(begin, end);
    if (AtEnd()) RaiseStale(begin, end);
    return m_position->first;
}

void CCursorValue::Step(bool forward, int32_t begin, int32_t end)
{
    CheckFresh(begin, end);
    if (IsVectorCursor(m_type)) {
        // Tested before moving, as stepping back from 0 would wrap the unsigned index. In a vector
        // of 3, index 3 may step back to 2 but not forward.
        if (forward ? AtEnd() : m_index == 0) RaiseStale(begin, end);
        m_index = forward ? m_index + 1 : m_index - 1;
        return;
    }
    auto& items = static_cast<CMapValue*>(m_container.GetValue())->m_items;
    // Moving a map iterator past either end is undefined, so this test also precedes the move.
    if (forward ? m_position == items.end() : m_position == items.begin()) RaiseStale(begin, end);
    if (forward)
        ++m_position;
    else
        --m_position;
}

// Both cursors are checked first, so a stale one raises an error even when the containers differ.
bool CCursorValue::Equals(CCursorValue& other, int32_t begin, int32_t end)
{
    CheckFresh(begin, end);
    other.CheckFresh(begin, end);
    // Iterators of different maps must not be compared, so this test comes before the positions.
    if (m_container.GetValue() != other.m_container.GetValue()) return false;
    return IsVectorCursor(m_type) ? m_index == other.m_index : m_position == other.m_position;
}

}  // namespace ival
