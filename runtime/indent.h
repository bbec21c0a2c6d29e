// The indentation of a parse-state plug-in: a stack of widths.
//
// Semantic actions push a width when they enter a nested block of output and
// pop it when they leave; `Str` gives the blanks to write at a line start.
// Invariants: the top of the stack (the back) is the current width; widths
// may be zero or negative, which indent by nothing. No push widens the
// indentation by more than limits::kMaxIndentStep or makes it wider than
// limits::kMaxIndentWidth: such a push is refused with a semantic error naming
// the limit and changes nothing, so a script cannot have gigabytes of blanks
// made. The indentation character is only stored for its users: the text is
// always made of blanks.
// Ownership: a plain value inside its plug-in; `GetIndenter` lends it out.
// Not an output stream filter: nothing is inserted into the output by itself.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <string>

#include "foundation/limits.h"
#include "runtime/message.h"

namespace morva {

template <class C>
class CMV_Indent {
public:
    static constexpr int32_t kBlank = 32;

    void SetChar(int32_t character) { m_char = character; }
    int32_t GetChar() const { return m_char; }

    // Pushes `width`; its step is how much wider it is than the current width.
    void Push(int32_t width)
    {
        CheckStep(int64_t{width} - Width(), width);
        m_widths.push_back(width);
    }
    // The current width plus `delta`, or `delta` itself on an empty stack;
    // the sum saturates at the 32-bit limits.
    void Incr(int32_t delta)
    {
        const int64_t sum = int64_t{Width()} + delta;
        const int64_t low = std::numeric_limits<int32_t>::min();
        const int64_t high = std::numeric_limits<int32_t>::max();
        CheckStep(delta, sum);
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
    // Narrowing is free; a step or a width above its limit is refused.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): step then width, as the message reads
    static void CheckStep(int64_t step, int64_t width)
    {
        if (step > limits::kMaxIndentStep)
            throw CMV_SemError("indentation step too wide (limit is " +
                                   std::to_string(limits::kMaxIndentStep) + ")",
                               0);
        if (width > limits::kMaxIndentWidth)
            throw CMV_SemError(
                "indentation too wide (limit is " + std::to_string(limits::kMaxIndentWidth) + ")",
                0);
    }

    int32_t m_char = kBlank;       // the indentation character (a code), for the plug-in's users
    std::deque<int32_t> m_widths;  // widths in characters; back() is the current one
};

}  // namespace morva
