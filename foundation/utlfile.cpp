/*
 * Converts the rest of a wide stream to 8-bit text one character at a time; a stream already
 * failed on entry leaves the caller's string untouched, a later error leaves it partly filled.
 */
#include "foundation/utlfile.h"

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

namespace utl {

namespace {
constexpr std::size_t kGrowthFactor = 3;  // few reallocations for a file of unknown size
constexpr wchar_t kByteOrderMark = L'\uFEFF';
}  // namespace

void load_file(std::string& text, std::wistream& in)
{
    Traced("utlfile: load_file", trace::kMethod, [&] {
        if (in.fail() || in.bad()) throw CWhatError("bad file");
        text.clear();
        // Only a first guess at the size: it may be zero or negative, and the loop grows the text
        // as needed.
        const std::streamsize available = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
        if (available > 0 && text.capacity() < static_cast<std::size_t>(available))
            text.reserve(static_cast<std::size_t>(available));

        std::size_t read = 0;  // characters read, the mark included
        for (std::wistream::int_type c = in.get(); c != std::wistream::traits_type::eof();
             c = in.get()) {
            const auto character = std::wistream::traits_type::to_char_type(c);
            if (read++ == 0 && character == kByteOrderMark) continue;
            // A full capacity of 1000 becomes 3000.
            if (text.size() == text.capacity()) text.reserve(text.capacity() * kGrowthFactor);
            text += WideToAnsi(character);
        }
        // Reaching the end sets failbit as well as eofbit, so fail() could not tell success from
        // error here.
        if (in.bad() || !in.eof())
            throw CWhatError("read error after " + std::to_string(read) + " characters");
    });
}

}  // namespace utl
