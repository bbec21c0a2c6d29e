// `SPrintIndent`: how the printed code of a callable script piece is indented.
//
// A plain record handed to the interpreter plug-in's expression printer: the
// fill character, the current indentation and the step by which a nested
// level indents further. Its only builder passes indentation 0, a blank and
// step 1; what the fields mean beyond that belongs to the plug-in.
// Owns nothing; not a formatting engine of its own.
#pragma once

#include <cstdint>

struct SPrintIndent {
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the order of the print options
    SPrintIndent(int32_t indentation, char fill, int32_t step)
        : m_fill(fill), m_indentation(indentation), m_step(step)
    {}

    char m_fill;            // character repeated to indent
    int32_t m_indentation;  // current indentation, in fill characters
    int32_t m_step;         // added per nested level, in fill characters
};
