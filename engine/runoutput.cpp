#include "engine/runoutput.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kFirstRoom = 256;  // the first room of collected text
constexpr std::size_t kLargePiece = std::size_t{1} << 30;
constexpr std::streamsize kShortPiece = 16;  // copied without a call to memcpy

// Copies `n` bytes, 1 to `kShortPiece`, with at most two loads and stores of
// a fixed width: the two copies of a width overlap where `n` is not twice
// it. Script output is mostly such pieces (a token, a mark).
void CopyShort(char* to, const char* from, std::streamsize n)
{
    const auto count = static_cast<std::size_t>(n);
    if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

}  // namespace

std::size_t CRunOutput::CBuffer::Collected() const
{
    return m_used + static_cast<std::size_t>(pptr() - pbase());
}

std::string CRunOutput::CBuffer::Text() const
{
    if (IsStreaming()) return std::string();
    return m_text.substr(0, Collected());
}

void CRunOutput::CBuffer::Empty()
{
    if (IsStreaming()) {
        setp(m_block.data(), m_block.data() + m_block.size());
        return;
    }
    m_used = 0;
    setp(m_text.data(), m_text.data() + m_text.size());
}

std::string CRunOutput::CBuffer::TakeText()
{
    if (IsStreaming()) return std::string();
    m_text.resize(Collected());
    std::string text = std::move(m_text);
    m_text = std::string();
    m_used = 0;
    setp(nullptr, nullptr);
    return text;
}

void CRunOutput::CBuffer::Reserve(std::size_t more)
{
    const std::size_t used = Collected();
    if (m_text.size() - used >= more) return;
    // Doubling keeps the copies of a growing text linear in its length.
    std::size_t room = std::max(kFirstRoom, m_text.size() * 2);
    if (room - used < more) room = used + more;
    m_text.resize(room);
    m_used = used;
    setp(m_text.data() + used, m_text.data() + m_text.size());
}

void CRunOutput::CBuffer::StreamInto(std::ostream& target)
{
    // The memory of a text collected before goes: a file run holds only its block.
    m_text = std::string();
    m_used = 0;
    m_block.resize(kBlockSize);
    m_target = &target;
    m_refused = false;
    setp(m_block.data(), m_block.data() + m_block.size());
}

void CRunOutput::CBuffer::EndStreaming(bool deliver)
{
    if (!IsStreaming()) return;
    if (deliver) Deliver();
    m_target = nullptr;
    m_refused = false;
    m_block = std::string();
    setp(nullptr, nullptr);
}

void CRunOutput::CBuffer::Send(const char* bytes, std::streamsize count)
{
    if (m_refused || count <= 0) return;
    m_target->write(bytes, count);
    if (!m_target->good()) m_refused = true;
}

void CRunOutput::CBuffer::Deliver()
{
    Send(pbase(), pptr() - pbase());
    setp(m_block.data(), m_block.data() + m_block.size());
}

CRunOutput::CBuffer::int_type CRunOutput::CBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (IsStreaming()) {
        Deliver();
    } else {
        Reserve(1);
    }
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize CRunOutput::CBuffer::xsputn(const char_type* s, std::streamsize n)
{
    // A short piece that fits the put area goes there in either mode (a
    // collecting buffer's area ends where its text does, so it would not
    // grow for it). The rest runs out of line, so that a short piece saves
    // no registers.
    if (n > 0 && n <= kShortPiece && epptr() - pptr() >= n) {
        CopyShort(pptr(), s, n);
        pbump(static_cast<int>(n));
        return n;
    }
    return PutPiece(s, n);
}

[[gnu::noinline]] std::streamsize CRunOutput::CBuffer::PutPiece(const char_type* s,
                                                                std::streamsize n)
{
    if (n <= 0) return 0;
    const auto count = static_cast<std::size_t>(n);
    if (IsStreaming()) {
        if (static_cast<std::size_t>(epptr() - pptr()) < count) {
            Deliver();
            // A piece larger than the block goes to the target at once.
            if (count >= m_block.size()) {
                Send(s, n);
                return n;
            }
        }
    } else {
        Reserve(count);
    }
    std::memcpy(pptr(), s, count);
    // `pbump` takes an int: a piece of a gigabyte or more (only a collected
    // text takes one whole) moves the put area instead.
    if (count < kLargePiece) {
        pbump(static_cast<int>(count));
    } else {
        m_used = Collected() + count;
        setp(m_text.data() + m_used, m_text.data() + m_text.size());
    }
    return n;
}
