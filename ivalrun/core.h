// `CInterpreterCore`: the state of the interpreter that every tree and value
// of one plug-in object shares: the class scope, the host's continue
// function, the run's parse state and the buffer of its output, the
// script-call depth and the shared `void` result.
//
// Invariants: the class scope is the top of every chain the engine builds;
// the call depth counts the script-function calls in progress and never
// exceeds `kMaxCallDepth`, nor do they run the thread's stack low (see
// `kCallNesting`); the void variable is never changed (it is shared
// by every statement that yields no value, so that running one allocates
// nothing); the output buffer is empty whenever no evaluation is in progress
// and the state is not changing.
// Ownership: owned by the plug-in object; the parse state, the oracle and
// the output stream belong to the engine.
// Not the plug-in interface: that is interpreter.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/continuefunction.h"
#include "interpreter/itp_fwd.h"
#include "interpreter/variable.h"
#include "ivalrun/errors.h"
#include "ivalrun/number.h"

namespace ival {

class CClassScope;
class CDocumentWatch;

// A production script code may call: the engine's object that runs it, its
// return type and its parameter declarations (borrowed from the engine's
// machine, like a function's).
struct SProduction {
    itp::CExprProdAbs* production;
    uint8_t returnType;
    std::vector<itp::CExpression*> paramDecls;
};

// A monotonic clock in milliseconds, read cheaply (its resolution is a few
// milliseconds, enough for spacing questions to the host).
int64_t CoarseMilliseconds();

// The time of that clock, unconverted: compared with a time that falls on a
// whole millisecond, it is at or past it exactly when CoarseMilliseconds is
// (see CInterpreterCore::CountPass).
inline timespec CoarseNow()
{
    timespec now;  // filled by the call, without zeroing it first
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now;
}

// The put area of a stream buffer, reached as `sputc` reaches it: through
// the pointers to its protected members that a class derived from the
// buffer's may take.
class CPutArea : private std::streambuf {
public:
    // The bytes that fit before the put area's end.
    static std::size_t Room(std::streambuf& buffer)
    {
        return static_cast<std::size_t>((buffer.*&CPutArea::epptr)() - (buffer.*&CPutArea::pptr)());
    }
    // Puts `text`, which fits the room (and an int), at the put area's next byte.
    static void Put(std::streambuf& buffer, std::string_view text)
    {
        char* next = (buffer.*&CPutArea::pptr)();
        if (text.size() == 1)
            *next = text.front();
        else
            std::memcpy(next, text.data(), text.size());
        (buffer.*&CPutArea::pbump)(static_cast<int>(text.size()));
    }
    // The longest text PutShort copies.
    static constexpr std::size_t kShort = 16;
    // Put for a text of 1 to kShort bytes, copied by two loads and two
    // stores of a width that fits it (overlapping where it is not a
    // width's size), without memcpy's call.
    [[gnu::always_inline]] static void PutShort(std::streambuf& buffer, std::string_view text)
    {
        char* next = (buffer.*&CPutArea::pptr)();
        const char* from = text.data();
        const std::size_t size = text.size();
        if (size >= sizeof(uint64_t))
            CopyEnds<uint64_t>(next, from, size);
        else if (size >= sizeof(uint32_t))
            CopyEnds<uint32_t>(next, from, size);
        else if (size >= sizeof(uint16_t))
            CopyEnds<uint16_t>(next, from, size);
        else
            *next = *from;
        (buffer.*&CPutArea::pbump)(static_cast<int>(size));
    }

private:
    // Copies `size` bytes (from sizeof(T) to twice that) as the first and
    // the last T of them.
    template <class T>
    [[gnu::always_inline]] static void CopyEnds(char* to, const char* from, std::size_t size)
    {
        T head;
        T tail;
        std::memcpy(&head, from, sizeof(T));
        std::memcpy(&tail, from + size - sizeof(T), sizeof(T));
        std::memcpy(to, &head, sizeof(T));
        std::memcpy(to + size - sizeof(T), &tail, sizeof(T));
    }
};

class CInterpreterCore {
public:
    CInterpreterCore();
    ~CInterpreterCore();
    CInterpreterCore(const CInterpreterCore&) = delete;
    CInterpreterCore& operator=(const CInterpreterCore&) = delete;

    CClassScope& GetClassScope() { return *m_classScope; }
    const itp::CVariable& GetVoid() const { return m_void; }

    void SetContinueFunction(ContinueFn function) { m_continue = function; }
    // True when the run may go on; asks the host's function, if any.
    bool AskContinue() const { return m_continue == nullptr || m_continue(); }
    // Counts one loop pass; asks the host after `kContinueInterval` passes
    // or `kContinueIntervalMs` of run time, whichever comes first, and raises
    // error 68 at [begin, end) when it answers stop.
    void CountPass(int32_t begin, int32_t end)
    {
        if (m_continue == nullptr) return;
        if (--m_passesLeft <= 0 || ReachedAskTime()) CheckContinue(begin, end);
    }
    // Whether the coarse clock has reached the time of the next question:
    // the clock's seconds and nanoseconds compared with that time's, which
    // is CoarseMilliseconds() >= the time in milliseconds without the
    // conversion (the time falls on a whole millisecond).
    bool ReachedAskTime() const
    {
        const timespec now = CoarseNow();
        return now.tv_sec > m_askAt.tv_sec ||
               (now.tv_sec == m_askAt.tv_sec && now.tv_nsec >= m_askAt.tv_nsec);
    }
    void CheckContinue(int32_t begin, int32_t end);

    // Output buffered for the previous state is written to that state first.
    void SetState(morva::CMV_ParseStateAbs<char>* state)
    {
        FlushOutput();
        m_state = state;
        m_stream = nullptr;
        m_ios = nullptr;
    }
    morva::CMV_ParseStateAbs<char>* GetState() const { return m_state; }
    // A production that script code runs on a parse state of its own: while
    // it runs, `xState` is that state. The output written so far goes out
    // first; the stream an `out <<` statement in progress writes to stays,
    // as every state of a run writes to the run's one stream. Answers the
    // state it replaced, for `RestoreState`.
    morva::CMV_ParseStateAbs<char>* EnterState(morva::CMV_ParseStateAbs<char>* state)
    {
        FlushOutput();
        morva::CMV_ParseStateAbs<char>* previous = m_state;
        m_state = state;
        return previous;
    }
    // The caller's state again once the production has run.
    void RestoreState(morva::CMV_ParseStateAbs<char>* previous)
    {
        FlushOutput();
        m_state = previous;
    }
    void SetOracle(CItp_PStatePlugin* oracle) { m_oracle = oracle; }
    // The name oracle of the start scope, or null: asked about the project's
    // names and told which of them script code uses.
    CItp_PStatePlugin* GetOracle() const { return m_oracle; }
    // The run writes UTF-8: texts of `out <<` are converted from Windows-1252.
    void SetUtf8Target(bool utf8) { m_utf8 = utf8; }
    void SetDomDefaultLabel(const std::wstring& label) { m_domDefaultLabel = label; }
    // The stream `out` writes to; raises error 73 at [begin, end) without a run.
    std::ostream& Out(int32_t begin, int32_t end);

    // `out <<` writes straight into the run's stream's buffer while the
    // stream is in the plain state where that is all a write of the stream
    // would do (good, not tied, not flushed after every write, raising no
    // exceptions) and nothing waits in the core's own buffer. Otherwise the
    // bytes wait in that buffer, which is written to the stream when the
    // outermost evaluation that the engine started ends (`COutputBatch`),
    // before a state operation that changes the run (a redirection among
    // them), when the state changes, when the plug-in starts afresh, and
    // whenever it fills: such a stream then sees one write per evaluation,
    // not one per text. Either way the host and every redirection see the
    // bytes in the order they were written, and a stream that takes fewer
    // bytes than it is given is marked bad.
    // Starts one `out <<` statement: error 73 at [begin, end) without a run.
    // The stream is looked up once per state: a state's `out()` is one
    // stream object for the state's life (a redirection gives that stream
    // another buffer, it does not replace the stream).
    void OpenOutput(int32_t begin, int32_t end)
    {
        if (m_stream != nullptr) return;
        m_stream = &Out(begin, end);
        m_ios = m_stream;
    }
    void Write(std::string_view text)
    {
        if (m_utf8) return WriteUtf8(text);
        WriteBytes(text);
    }
    // Write with its most common case inline, for the slot code's loop: a
    // text of 1 to CPutArea::kShort bytes (a token, a separator) that fits
    // the room left in the put area of a stream that takes straight writes
    // is put there without a call.
    [[gnu::always_inline]] void WritePiece(std::string_view text)
    {
        if (text.size() - 1 < CPutArea::kShort && !m_utf8 && TakesDirectWrites()) {
            std::streambuf& buffer = *m_ios->rdbuf();
            if (text.size() <= CPutArea::Room(buffer)) {
                CPutArea::PutShort(buffer, text);
                return;
            }
        }
        Write(text);
    }
    // Always inline: a line end written by the loop's output operation is
    // a few instructions, which a call would double.
    [[gnu::always_inline]] void Put(char c)
    {
        if (m_utf8 && static_cast<unsigned char>(c) >= 0x80)
            return WriteUtf8(std::string_view(&c, 1));
        if (TakesDirectWrites()) {
            using Traits = std::ostream::traits_type;
            if (Traits::eq_int_type(m_ios->rdbuf()->sputc(c), Traits::eof()))
                m_ios->setstate(std::ios_base::badbit);
            return;
        }
        if (m_used == kOutputBufferBytes) FlushOutput();
        OutputBuffer()[m_used++] = c;
    }
    // Writes the buffered bytes to the stream.
    void FlushOutput()
    {
        if (m_used != 0) WriteBuffer();
    }
    // The stream itself with the buffer written: for what the stream formats
    // by its own flags and locale (numbers). Only after `OpenOutput`.
    std::ostream& FlushedOut()
    {
        FlushOutput();
        return *m_stream;
    }

    // Productions the project made callable from script code.
    void AddProduction(const std::string& name, SProduction production)
    {
        m_productions[name] = std::move(production);
    }
    const SProduction* FindProduction(const std::string& name) const
    {
        const auto found = m_productions.find(name);
        return found != m_productions.end() ? &found->second : nullptr;
    }
    // Drops every definition of the previous start scope.
    void Reset();

    // Script-function calls in progress.
    int GetCallDepth() const { return m_callDepth; }

    // The frames of the slot code running on this core, one stack for all
    // (slotcode.h): an activation takes its slots from the top and gives
    // them back when it ends, so a call reuses the slots its callers'
    // calls used before it. The callee of slot code takes its frame where
    // its caller wrote the arguments.
    // The stack is made at the first frame taken on it (`SlotTop`): a run
    // whose script code calls no function needs none, and until then no
    // frame lies on it (both ends null).
    SNum* SlotsBegin() const { return m_slots.get(); }
    SNum* SlotsEnd() const { return m_slots != nullptr ? m_slots.get() + kSlotStack : nullptr; }
    SNum* SlotTop()
    {
        if (m_slots == nullptr) MakeSlots();
        return m_slotTop;
    }
    void SetSlotTop(SNum* top) { m_slotTop = top; }

    // Bytes of the thread's stack left below the caller, as
    // `utl::StackBytesLeft` answers. The bounds of the thread's stack are
    // learnt where a frame lies outside those kept, and by the outermost
    // call on another thread than the one they were learnt on (a later
    // thread may have a stack of other bounds at the same addresses); the
    // calls inside it, and the outermost calls of the same thread, run on
    // that stack and use the bounds kept, without the thread-local record.
    std::size_t StackBytesLeft(bool outermost)
    {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (here <= m_stackLow || here > m_stackHigh ||
            (outermost && ThreadPointer() != m_stackThread))
            return StackBytesLeftElsewhere(here);
        return here - m_stackLow;
    }

    // The watch over the documents that dnode values point into.
    CDocumentWatch& Documents() { return *m_documents; }

    // The function table whose init procedure runs, or null: only that
    // table accepts `add` (see tables.h).
    const itp::CValueBase* InitialisingTable() const { return m_initialising; }

private:
    friend class COutputBatch;

    // Buffered output of this size is written at once; a text this long is
    // written straight through.
    static constexpr std::size_t kOutputBufferBytes = std::size_t{64} * 1024;

    // True when bytes may go straight into the stream's buffer (see
    // `OpenOutput`); a stream with no buffer is not good. Asked at every
    // write, as the stream's state may change between two writes; it reads
    // the stream's fields through the kept `std::ios` part, without finding
    // the virtual base of the `std::ostream` anew each time.
    bool TakesDirectWrites() const
    {
        return m_used == 0 && m_ios != nullptr &&
               (m_ios->rdstate() | m_ios->exceptions()) == std::ios_base::goodbit &&
               m_ios->tie() == nullptr && (m_ios->flags() & std::ios_base::unitbuf) == 0;
    }
    // Writes `text` unconverted, straight or through the buffer. Straight,
    // a text that fits the room left in the stream buffer's put area is
    // copied there as `sputc` puts one byte, without the buffer's virtual
    // `xsputn`, which would do no more with that room.
    void WriteBytes(std::string_view text)
    {
        if (text.empty()) return;
        if (TakesDirectWrites()) {
            std::streambuf& buffer = *m_ios->rdbuf();
            if (text.size() <= CPutArea::Room(buffer) && text.size() <= kOutputBufferBytes) {
                CPutArea::Put(buffer, text);
                return;
            }
            const auto length = static_cast<std::streamsize>(text.size());
            if (buffer.sputn(text.data(), length) != length) m_ios->setstate(std::ios_base::badbit);
            return;
        }
        if (text.size() > kOutputBufferBytes - m_used) return WriteLong(text);
        std::memcpy(OutputBuffer() + m_used, text.data(), text.size());
        m_used += text.size();
    }
    // The buffer, made (unfilled: only the bytes below m_used are read) at
    // the first byte that waits in it: a run whose stream takes every write
    // straight needs none.
    char* OutputBuffer()
    {
        if (m_output == nullptr) m_output.reset(new char[kOutputBufferBytes]);
        return m_output.get();
    }
    // Writes the buffer, which is not empty, to the stream.
    void WriteBuffer();
    // Writes the buffer to the stream, then keeps `text` in the buffer or,
    // when it is as long as the buffer, writes it to the stream as well.
    void WriteLong(std::string_view text);
    // Writes `text` converted to UTF-8.
    void WriteUtf8(std::string_view text);
    // The calling thread's own pointer (its control block's address, what
    // pthread_self answers on Linux), read from its register without a
    // call: names the thread as std::this_thread::get_id does.
    static const void* ThreadPointer() { return __builtin_thread_pointer(); }
    // Makes the slot stack, unfilled, as a frame on the C++ stack is: a
    // slot is written before it is read.
    void MakeSlots();
    // StackBytesLeft with the bounds of the calling thread's stack learnt
    // anew.
    std::size_t StackBytesLeftElsewhere(std::uintptr_t here);

    std::unique_ptr<CClassScope> m_classScope;  // top of every scope chain
    itp::CVariable m_void;                      // shared void result, never changed
    ContinueFn m_continue = nullptr;            // host's question, may be null
    int m_passesLeft = 0;                       // loop passes until the next question
    timespec m_askAt{};  // coarse clock time of the next question, a whole millisecond
    morva::CMV_ParseStateAbs<char>* m_state = nullptr;  // the run's parse state, borrowed
    std::unique_ptr<char[]> m_output;       // `out <<` bytes not yet in the stream, or null
    std::size_t m_used = 0;                 // bytes of m_output in use
    std::ostream* m_stream = nullptr;       // the state's stream, once looked up
    std::ios* m_ios = nullptr;              // m_stream's std::ios part, or null
    int m_evaluations = 0;                  // evaluations in progress (see COutputBatch)
    CItp_PStatePlugin* m_oracle = nullptr;  // the engine's name oracle, borrowed
    bool m_utf8 = false;                    // see SetUtf8Target
    std::string m_converted;                // reused buffer of WriteUtf8
    std::wstring m_domDefaultLabel;         // the project's DOM default label
    int m_callDepth = 0;                    // script calls in progress
    std::uintptr_t m_stackLow = 0;          // the stack bounds of the thread last asked about,
    std::uintptr_t m_stackHigh = 0;         // as utl::ThreadStackBounds; both 0 when unknown
    const void* m_stackThread = nullptr;    // the thread they were learnt on (ThreadPointer)
    std::map<std::string, SProduction> m_productions;  // callable productions by name

    const itp::CValueBase* m_initialising = nullptr;  // see InitialisingTable
    std::unique_ptr<CDocumentWatch> m_documents;      // see Documents
    // The slot stack (SlotsBegin): 64 KiB serve every usual nesting; an
    // activation that finds no room runs in a frame of its own.
    static constexpr std::size_t kSlotStack = 4096;
    std::unique_ptr<SNum[]> m_slots;  // null until made
    SNum* m_slotTop = nullptr;        // the first slot no activation holds

    friend class CCallGuard;  // counts m_callDepth
    friend class CTableInit;  // sets m_initialising
};

// Runs a table's init procedure: the table accepts `add` while the guard lives.
class [[nodiscard]] CTableInit {
public:
    CTableInit(CInterpreterCore& core, const itp::CValueBase* table)
        : m_core(core), m_previous(core.m_initialising)
    {
        core.m_initialising = table;
    }
    ~CTableInit() { m_core.m_initialising = m_previous; }
    CTableInit(const CTableInit&) = delete;
    CTableInit& operator=(const CTableInit&) = delete;

private:
    CInterpreterCore& m_core;
    const itp::CValueBase* m_previous;  // the table of an enclosing init, or null
};

// One evaluation of script code: the outermost one writes the buffered
// output to the run's stream when it ends: by `End` on the normal way out
// (where an error of the stream reaches the engine), or when the evaluation
// is left by an error (which then wins over one of the stream).
class [[nodiscard]] COutputBatch {
public:
    explicit COutputBatch(CInterpreterCore& core) : m_core(core) { ++core.m_evaluations; }
    void End()
    {
        m_ended = true;
        if (--m_core.m_evaluations == 0) m_core.FlushOutput();
    }
    ~COutputBatch()
    {
        if (m_ended || --m_core.m_evaluations != 0) return;
        try {
            m_core.FlushOutput();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the error on its way wins
        }
    }
    COutputBatch(const COutputBatch&) = delete;
    COutputBatch& operator=(const COutputBatch&) = delete;

private:
    CInterpreterCore& m_core;
    bool m_ended = false;  // End was called
};

// Enters a script call for the lifetime of the guard; raises the limit error
// at [begin, end) beyond `kCallNesting` (too many calls, or too little of
// the thread's stack left). A call that may go on costs one comparison of
// the depth and one of the stack; the error text is made only for an error.
class [[nodiscard]] CCallGuard {
public:
    CCallGuard(CInterpreterCore& core, int32_t begin, int32_t end) : m_depth(core.m_callDepth)
    {
        if (static_cast<std::size_t>(m_depth) >= kCallNesting.maxDepth ||
            core.StackBytesLeft(m_depth == 0) < kCallNesting.stackReserve)
            Refuse(begin, end);
        ++m_depth;
    }
    ~CCallGuard() { --m_depth; }
    CCallGuard(const CCallGuard&) = delete;
    CCallGuard& operator=(const CCallGuard&) = delete;

private:
    [[noreturn]] void Refuse(int32_t begin, int32_t end) const;

    int& m_depth;  // the core's call depth
};

}  // namespace ival
