// Internal to grammar/: a walk's own reference to a thread's kept lists.
//
// The walks keep their frames and lists per thread, so that a warm walk
// allocates nothing, and take the thread's lists once at the start of the
// walk. Yet the compiler takes the address of a thread-local object as a
// value it may compute again whenever it likes, and after each call of a
// step it does: in a library every such computation asks the C library for
// the thread's block. The reference that `HeldThreadLists` gives back is an
// address the compiler cannot compute again, so the walk keeps it instead.
#pragma once

template <class Lists>
Lists& HeldThreadLists(Lists& lists)
{
    Lists* held = &lists;
    // Nothing is emitted: the compiler only forgets where `held` came from.
    asm("" : "+r"(held));
    return *held;
}
