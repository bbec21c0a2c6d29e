// Renaming a file, with or without replacing the target, and telling
// whether two paths name one file.
//
// With `overwrite` the target is replaced in one atomic step, so a reader
// sees either the old or the new file and never a missing one. Without it an
// existing target is refused, also when it appears at the last moment.
// Every failure is a `CWhatError` with the utility text 20
// ("Cannot rename "%s" to "%s"") filled with both names; the answer is true
// whenever the call returns.
// Not for copying or moving across file systems.
#pragma once

#include <string>

namespace utl {

bool rename(const std::string& from, const std::string& to, bool overwrite);

// Whether `a` and `b` name one file however they are spelt ("a.txt",
// "./a.txt", its absolute path, a link to it): the same existing file (by
// device and inode, of any kind: a fifo too), or,
// when one of them does not exist, the same path once made absolute and
// normal. Never throws; a path that cannot be examined names no other file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace utl
