// Path texts: resolving a relative path against a base folder, and the
// separator at the end of a folder.
//
// Paths use the POSIX grammar: '/' separates elements and is the root. A
// backslash counts as a separator too, because project files written on other
// systems store paths with backslashes; results always use '/'. There are no
// drive or network roots and no length limits.
// These functions only compute texts; they never touch the file system.
// Not for path values with a file-name flag: see foundation/utlfilesystem.h.
#pragma once

#include <string>

namespace utl {

// The separator this engine writes, as one character and as a text.
inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparatorText = "/";

// Whether `c` separates path elements ('/' or '\').
inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// `relative` resolved against the folder `base`, element by element: "." is
// dropped, ".." removes the element before it. A root is kept: a result
// starts with '/' when `base` does (or `relative` does, which then ignores
// `base`), and ".." at the root stays at the root; on a relative base a ".."
// with nothing left to remove is kept. An empty stack gives an empty text.
std::string Rel2Abs(const std::string& relative, const std::string& base);

// Makes `path` end with a separator: an empty path becomes "/", a path whose
// last character is no separator gets one, others stay unchanged.
void SeparatorEnd(std::string& path);

}  // namespace utl
