// A mapped source that shrinks while a run reads it.
//
// A file run maps its source. When another process truncates the file during
// the run, the pages past its new end vanish, and reading them raises SIGBUS,
// which would end the process - and any host the engine is loaded into -
// without a word. While a `CSourceFaultGuard` lives, such a fault inside its
// range is recovered: the range from the faulting page to its end is replaced
// by zeroed memory, the guard notes that its source changed, and the reading
// goes on (a run then reads NUL bytes up to its end, and its caller fails
// it). A fault anywhere else goes on to the handler that was there before,
// or to the default action, as if no guard existed.
// The handler is installed only while a guard lives and is given back after
// the last one, unless another handler took SIGBUS since. Thread-safe; a
// fixed number of ranges can be guarded at once, one beyond that is not.
#pragma once

#include <cstddef>

namespace source_faults {

// Guards the mapping of `size` bytes at `begin` (as mmap answered it) for
// its lifetime.
class CSourceFaultGuard {
public:
    CSourceFaultGuard(const void* begin, std::size_t size);
    ~CSourceFaultGuard();
    CSourceFaultGuard(const CSourceFaultGuard&) = delete;
    CSourceFaultGuard& operator=(const CSourceFaultGuard&) = delete;

    // Whether a page of the range vanished (and now reads as zeros).
    bool Changed() const;

private:
    int m_slot;  // -1: not guarded
};

}  // namespace source_faults
