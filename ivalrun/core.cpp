#include "ivalrun/core.h"

#include <cstdint>
#include <ctime>
#include <ostream>

#include "ivalrun/classscope.h"
#include "ivalrun/codepage.h"
#include "ivalrun/dnodevalue.h"
#include "ivalrun/errors.h"
#include "ivalrun/values.h"
#include "runtime/pstateabs.h"

namespace ival {

CInterpreterCore::CInterpreterCore()
    : m_classScope(std::make_unique<CClassScope>(*this)),
      m_void(new CVoidValue(), true),
      m_documents(std::make_unique<CDocumentWatch>())
{}

CInterpreterCore::~CInterpreterCore() = default;

void CInterpreterCore::Reset()
{
    FlushOutput();
    m_stream = nullptr;
    m_ios = nullptr;
    m_classScope->Reset();
    m_productions.clear();
}

void CInterpreterCore::MakeSlots()
{
    m_slots.reset(new SNum[kSlotStack]);
    m_slotTop = m_slots.get();
}

int64_t CoarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    constexpr int64_t kMsPerSecond = 1000;
    constexpr int64_t kNsPerMs = 1000000;
    return static_cast<int64_t>(now.tv_sec) * kMsPerSecond + now.tv_nsec / kNsPerMs;
}

std::size_t CInterpreterCore::StackBytesLeftElsewhere(std::uintptr_t here)
{
    // A frame outside the thread's bounds runs on a stack of its own, whose
    // end is not known: as utl::StackBytesLeft, no limit then.
    const utl::SStackBounds& bounds = utl::ThreadStackBounds();
    m_stackLow = bounds.low;
    m_stackHigh = bounds.high;
    m_stackThread = ThreadPointer();
    if (bounds.low == 0 || here <= bounds.low || here > bounds.high) return SIZE_MAX;
    return here - bounds.low;
}

void CCallGuard::Refuse(int32_t begin, int32_t end) const
{
    RaiseLimitText(kCallNesting.TextAt(static_cast<std::size_t>(m_depth)), begin, end);
}

void CInterpreterCore::CheckContinue(int32_t begin, int32_t end)
{
    m_passesLeft = kContinueInterval;
    const int64_t at = CoarseMilliseconds() + kContinueIntervalMs;
    constexpr int64_t kMsPerSecond = 1000;
    constexpr int64_t kNsPerMs = 1000000;
    m_askAt.tv_sec = static_cast<decltype(m_askAt.tv_sec)>(at / kMsPerSecond);
    m_askAt.tv_nsec = static_cast<decltype(m_askAt.tv_nsec)>(at % kMsPerSecond * kNsPerMs);
    if (!AskContinue()) RaiseError(kUserAbort, begin, end, "", "");
}

namespace {

// `stream.write(data, size)`; straight into the stream's buffer when the
// stream is in the plain state where that is all `write` would do (good, not
// tied, not flushed after every write).
void WriteToStream(std::ostream& stream, const char* data, std::size_t size)
{
    const auto length = static_cast<std::streamsize>(size);
    if (stream.good() && stream.tie() == nullptr &&
        (stream.flags() & std::ios_base::unitbuf) == 0) {
        if (stream.rdbuf()->sputn(data, length) != length) stream.setstate(std::ios_base::badbit);
        return;
    }
    stream.write(data, length);
}

}  // namespace

void CInterpreterCore::WriteBuffer()
{
    const std::size_t size = m_used;
    m_used = 0;  // a failing stream takes the bytes with it, as a direct write would
    std::ostream* stream = m_stream != nullptr  ? m_stream
                           : m_state != nullptr ? &m_state->out()
                                                : nullptr;
    if (stream != nullptr) WriteToStream(*stream, m_output.get(), size);
}

void CInterpreterCore::WriteLong(std::string_view text)
{
    FlushOutput();
    if (text.size() < kOutputBufferBytes) {
        std::memcpy(OutputBuffer(), text.data(), text.size());
        m_used = text.size();
        return;
    }
    std::ostream* stream = m_stream != nullptr  ? m_stream
                           : m_state != nullptr ? &m_state->out()
                                                : nullptr;
    if (stream != nullptr) WriteToStream(*stream, text.data(), text.size());
}

// The buffer keeps its capacity: converting allocates only while texts grow.
void CInterpreterCore::WriteUtf8(std::string_view text)
{
    m_converted.clear();
    AppendUtf8(text, m_converted);
    WriteBytes(m_converted);
}

std::ostream& CInterpreterCore::Out(int32_t begin, int32_t end)
{
    if (m_state == nullptr)
        RaiseError(kWrongStateUse, begin, end, "", "", std::string(": no run to write to"));
    return m_state->out();
}

}  // namespace ival
