// The indentation of a parse-state plug-in: a stack of widths.
//
// Semantic actions push a width when they enter a nested block of output and
// pop it when they leave; `Str` gives the blanks to write at a line start.
// Invariants: the top of the stack (the back) is the current width; widths
// may be zero or negative, which indent by nothing. The indentation character
// is only stored for its users: the text is always made of blanks.
// Ownership: a plain value inside its plug-in; `GetIndenter` lends it out.
// Not an output stream filter: nothing is inserted into the output by itself.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <string>

namespace morva {

template <class C>
class CMV_Indent {
public:
    static constexpr int32_t kBlank = 32;

    void SetChar(int32_t character) { m_char = character; }
    int32_t GetChar() const { return m_char; }

    void Push(int32_t width) { m_widths.push_back(width); }
    // The current width plus `delta`, or `delta` itself on an empty stack;
    // the sum saturates at the 32-bit limits.
    void Incr(int32_t delta)
    {
        const int64_t sum = (m_widths.empty() ? 0 : int64_t{m_widths.back()}) + delta;
        const int64_t low = std::numeric_limits<int32_t>::min();
        const int64_t high = std::numeric_limits<int32_t>::max();
        m_widths.push_back(static_cast<int32_t>(sum < low ? low : (sum > high ? high : sum)));
    }
    void Pop()
    {
        if (!m_widths.empty()) m_widths.pop_back();
    }
    void Clear() { m_widths.clear(); }
    bool Empty() const { return m_widths.empty(); }
    int32_t Width() const { return m_widths.empty() ? 0 : m_widths.back(); }

    std::basic_string<C> Str() const
    {
        const int32_t width = Width();
        return width > 0 ? std::basic_string<C>(static_cast<std::size_t>(width), C(' '))
                         : std::basic_string<C>();
    }

private:
    int32_t m_char = kBlank;      // the indentation character (a code), for the plug-in's users
    std::deque<int32_t> m_widths;  // widths in characters; back() is the current one
};

}  // namespace morva
