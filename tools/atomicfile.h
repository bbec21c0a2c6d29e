// Writing a whole file so that its target never holds a partial one.
//
// The bytes go to a new temporary file in the target's folder (the current
// folder when the path names none), are flushed to the disk, and the
// temporary file is then renamed over the target in one step. A reader sees
// either the old target or the complete new one; on any failure the
// temporary file is removed and the old target, if any, stays as it was.
// Not for appending or for files that other programs hold open for writing.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as the file `target`; "" on success, else the reason (the
// system's error text).
std::string WriteFileAtomically(const std::string& target, std::string_view bytes);
