// Writing a host's whole output file as a shell redirect would, but never
// leaving a partial one.
//
// The target is found as the engine's file runs find theirs
// (foundation/outputtarget.h): a symbolic link is followed (a dangling one
// too) and the file it names is written, the link staying; a device or a
// fifo is written in place; a target the user may not write is refused with
// the system's reason. A regular (or new) target is replaced in one step by
// a temporary file made in its folder and flushed to the disk first, which
// takes the old file's owner, group and permissions: a reader sees either
// the old target or the complete new one, and on any failure the old target
// stays as it was. A target whose links, owner or group a new file could not
// keep gets the complete bytes written into it instead. An append goes in
// one piece under an advisory lock, so two appending writers never mix their
// bytes.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as the file `target`; "" on success, else the reason (the
// system's error text).
std::string WriteFileAtomically(const std::string& target, std::string_view bytes);

// Appends `bytes` to the file `target` (made when missing); "" on success,
// else the reason.
std::string AppendToFile(const std::string& target, std::string_view bytes);
