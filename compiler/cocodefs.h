// Definitions shared by the compile store and its sub-grammar records: the
// range through which both hand out their containers, the system types of a
// sub-grammar, the name predicate of the store's lookups (`CFOFindName`,
// `FindT`) and the generated names of characters and texts (`SymCharName`,
// `SymName`) that terminal nodes and ignore scanners are named with.
//
// Invariants: a range never copies its container and walks it in container
// order; `SymName` depends only on the bytes of its text, so generated names
// never depend on where an object lives.
// Ownership: nothing here owns anything; a range is invalid once its
// container changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/trace.h"

// The kind of a sub-grammar record; where two records are weighed, the
// smaller value absorbs the other (compared as a signed byte).
namespace systype {
inline constexpr signed char kMain = 0;       // the compilation's start rule
inline constexpr signed char kInclusion = 1;  // an inclusion production
inline constexpr signed char kUsedByItp = 2;  // a production that script code calls
inline constexpr signed char kLookAhead = 3;  // a production that script code tests ahead
inline constexpr signed char kAny = 4;        // selection only: any of the four, by name
}  // namespace systype

// One container handed out for reading: its begin, a current position, the
// next position and its end, the first three at the begin. A walk steps first
// and stops when the current position reaches the end:
//     for (auto r = store.TempLinks(); r.Step(); ) use(*r.Current());
// `begin()`/`end()` serve range-for over the whole container as well.
template <class Iterator>
class CCoRange {
public:
    CCoRange(Iterator first, Iterator last)
        : m_begin(first), m_current(first), m_next(first), m_end(last)
    {}

    // Moves the current position to the next one and the next one on unless
    // it is at the end; false once the current position is the end.
    bool Step()
    {
        m_current = m_next;
        if (m_next != m_end) ++m_next;
        return m_current != m_end;
    }
    bool AtEnd() const { return m_current == m_end; }
    Iterator Begin() const { return m_begin; }
    Iterator Current() const { return m_current; }
    Iterator Next() const { return m_next; }
    Iterator End() const { return m_end; }

    Iterator begin() const { return m_begin; }
    Iterator end() const { return m_end; }

private:
    Iterator m_begin;
    Iterator m_current;
    Iterator m_next;
    Iterator m_end;
};

template <class Container>
CCoRange<typename Container::const_iterator> MakeCoRange(const Container& container)
{
    return {container.begin(), container.end()};
}

// Accepts a named element (token, member function, production head) whose
// name equals the wanted one byte for byte; never a null pointer.
class CFOFindName {
public:
    explicit CFOFindName(const std::string& name) : m_name(name) {}

    template <class T>
    bool operator()(const T* element) const
    {
        return element != nullptr && element->GetName() == m_name;
    }

private:
    std::string m_name;  // the wanted name
};

// The first element of `elements` that `CFOFindName(name)` accepts, or null.
template <class T>
T* FindT(const std::string& name, const std::vector<T*>& elements)
{
    return Traced("FindT", trace::kMethod, [&]() -> T* {
        const CFOFindName wanted(name);
        for (T* element : elements)
            if (wanted(element)) return element;
        return nullptr;
    });
}

// The generated name of one character: a word for punctuation and control
// characters ("Less", "LF"), "D" and the digit for a digit, a letter or the
// underscore as itself, "Asc" and the decimal code for every other byte.
std::string SymCharName(unsigned char c);
// The generated names of the characters of `text` joined, up to its end or
// its first byte 0.
std::string SymName(const std::string& text);
