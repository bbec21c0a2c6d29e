// UTF-8 stream guards. The writer uses Boost's UTF-8 facet as it is; the
// reader uses `CStrictUtf8Facet`, which lets Boost decode only what it has
// checked to be well-formed UTF-8 and records where decoding had to stop.
#include "foundation/utlcvt.h"

#include <fstream>
#include <iomanip>
#include <sstream>

#include <boost/filesystem/detail/utf8_codecvt_facet.hpp>

#include "foundation/trace.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

namespace utl {

// Progress of one reader guard's decoding, shared by the guard and its facet
// (a locale may keep the facet alive after the guard has gone).
struct CUtf8DecodeStatus {
    uint64_t consumed = 0;      // bytes decoded since the guard was installed
    int64_t invalidAt = -1;     // byte offset of the first ill-formed sequence, or -1
    int64_t incompleteAt = -1;  // byte offset of a sequence the last chunk cut off, or -1
};

namespace {

using BoostUtf8Facet = boost::filesystem::detail::utf8_codecvt_facet;

constexpr unsigned char kFirstNonAscii = 0x80;  // bytes from here on start multi-byte sequences
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kByteOrderMarkLength = 3;
constexpr wchar_t kByteOrderMarkCharacter = L'\uFEFF';

enum class ESequence {
    Valid,       // a well-formed sequence of `length` bytes
    Invalid,     // ill-formed: stray continuation, overlong, surrogate, beyond U+10FFFF
    Incomplete,  // well-formed so far, but the input ends inside it
};

// Checks the sequence at `p` by the table of well-formed UTF-8 (the second
// byte's range depends on the lead byte; later bytes are 80..BF).
ESequence CheckSequence(const unsigned char* p, const unsigned char* end, std::size_t& length)
{
    const unsigned char lead = *p;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < kFirstNonAscii) {
        length = 1;
        return ESequence::Valid;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return ESequence::Invalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (p + i == end) return ESequence::Incomplete;
        const unsigned char from = i == 1 ? low : 0x80;
        const unsigned char to = i == 1 ? high : 0xBF;
        if (p[i] < from || p[i] > to) return ESequence::Invalid;
    }
    return ESequence::Valid;
}

class CStrictUtf8Facet : public BoostUtf8Facet {
public:
    explicit CStrictUtf8Facet(std::shared_ptr<CUtf8DecodeStatus> status)
        : m_status(std::move(status))
    {
        Traced("CStrictUtf8Facet::CStrictUtf8Facet", trace::kAccessor, [] {});
    }

protected:
    // The stream buffer hands over its bytes in order, each byte once it has
    // been consumed, so `consumed` is the offset of `from` in the input.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): the standard codecvt signature
    result do_in(std::mbstate_t& state, const char* from, const char* fromEnd,
                 const char*& fromNext, wchar_t* to, wchar_t* toEnd,
                 wchar_t*& toNext) const override
    {
        return Traced("CStrictUtf8Facet::do_in", trace::kAccessor, [&] {
            const auto* begin = reinterpret_cast<const unsigned char*>(from);
            const auto* end = reinterpret_cast<const unsigned char*>(fromEnd);
            const unsigned char* checked = begin;
            ESequence stop = ESequence::Valid;
            while (checked != end) {
                std::size_t length = 0;
                stop = CheckSequence(checked, end, length);
                if (stop != ESequence::Valid) break;
                checked += length;
            }
            const char* checkedEnd = reinterpret_cast<const char*>(checked);
            result r = BoostUtf8Facet::do_in(state, from, checkedEnd, fromNext, to, toEnd, toNext);
            m_status->consumed += static_cast<uint64_t>(fromNext - from);
            m_status->incompleteAt = -1;
            if (r != ok || fromNext != checkedEnd) return r;  // output full: called again
            if (stop == ESequence::Invalid) {
                m_status->invalidAt = static_cast<int64_t>(m_status->consumed);
                return error;
            }
            if (stop == ESequence::Incomplete) {
                m_status->incompleteAt = static_cast<int64_t>(m_status->consumed);
                return partial;
            }
            return ok;
        });
    }

private:
    std::shared_ptr<CUtf8DecodeStatus> m_status;
};

// The number of bytes of `c` in UTF-8; the decoder let only scalar values through.
uint64_t Utf8Length(wchar_t c)
{
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a wide character; scalar values are non-negative
    const auto code = static_cast<uint32_t>(c);
    if (code < 0x80) return 1;
    if (code < 0x800) return 2;
    if (code < 0x10000) return 3;
    return 4;
}

// "U+00E9": the character's code point as Unicode writes it.
std::string CodePoint(wchar_t c)
{
    std::ostringstream text;
    text << "U+" << std::uppercase << std::hex << std::setfill('0') << std::setw(4)
         << static_cast<uint32_t>(c);
    return text.str();
}

// Replaces `text` by the rest of `in` in the engine's Windows-1252 bytes; a
// leading byte-order mark is dropped. A character the code page has no byte
// for is refused with its byte offset in the UTF-8 input: a '?' in its place
// would change the text without a word.
void ReadWindows1252(std::string& text, std::wistream& in)
{
    if (in.fail() || in.bad()) throw CWhatError("bad file");
    text.clear();
    const std::streamsize available = in.rdbuf() ? in.rdbuf()->in_avail() : 0;
    if (available > 0) text.reserve(static_cast<std::size_t>(available));
    uint64_t offset = 0;   // byte offset of the next character, the mark included
    std::size_t read = 0;  // characters read, the mark included
    for (std::wistream::int_type c = in.get(); c != std::wistream::traits_type::eof();
         c = in.get()) {
        const wchar_t character = std::wistream::traits_type::to_char_type(c);
        const uint64_t at = offset;
        offset += Utf8Length(character);
        if (read++ == 0 && character == kByteOrderMarkCharacter) continue;
        const char byte = WideToAnsi(character);
        if (byte == '?' && character != L'?')
            throw CWhatError("character " + CodePoint(character) + " at byte offset " +
                             std::to_string(at) + " has no Windows-1252 byte");
        text += byte;
    }
    if (in.bad() || !in.eof())
        throw CWhatError("read error after " + std::to_string(read) + " characters");
}

// The code point of the well-formed sequence of `length` bytes at `p`.
char32_t DecodeSequence(const unsigned char* p, std::size_t length)
{
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = p[0] & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (p[i] & 0x3F);
    return code;
}

}  // namespace

void decode_utf8(std::string& text)
{
    Traced("utlcvt : decode_utf8", trace::kMethod, [&] {
        // Each character takes at least as many bytes in UTF-8 as its one
        // code-page byte: the result is written over the bytes already read.
        auto* const begin = reinterpret_cast<unsigned char*>(text.data());
        const unsigned char* const end = begin + text.size();
        const unsigned char* p = begin;
        unsigned char* out = begin;
        while (p != end) {
            if (*p < kFirstNonAscii) {
                *out++ = *p++;
                continue;
            }
            std::size_t length = 0;
            const ESequence sequence = CheckSequence(p, end, length);
            const auto at = static_cast<uint64_t>(p - begin);
            if (sequence == ESequence::Invalid)
                throw CWhatError("invalid UTF-8 sequence at byte offset " + std::to_string(at));
            if (sequence == ESequence::Incomplete)
                throw CWhatError("incomplete UTF-8 sequence at byte offset " + std::to_string(at));
            const auto character = static_cast<wchar_t>(DecodeSequence(p, length));
            p += length;
            if (at == 0 && character == kByteOrderMarkCharacter) continue;
            const char byte = WideToAnsi(character);
            if (byte == '?')
                throw CWhatError("character " + CodePoint(character) + " at byte offset " +
                                 std::to_string(at) + " has no Windows-1252 byte");
            *out++ = static_cast<unsigned char>(byte);
        }
        text.resize(static_cast<std::size_t>(out - begin));
    });
}

CUTF8WriterGuard::CUTF8WriterGuard(std::wostream& stream)
    : m_stream(stream),
      m_flags(stream.flags()),
      m_precision(stream.precision()),
      m_savedLocale(stream.getloc())
{
    Traced("CUTF8WriterGuard::CUTF8WriterGuard", trace::kMethod, [&] {
        m_stream.unsetf(std::ios_base::boolalpha);
        m_utf8Locale = std::locale(std::locale::classic(), new BoostUtf8Facet);
        m_stream.imbue(m_utf8Locale);
    });
}

CUTF8WriterGuard::~CUTF8WriterGuard()
{
    // The bytes must leave through the UTF-8 conversion before it is removed.
    // A failing flush marks the stream bad; a destructor cannot throw.
    try {
        if (m_stream.good() && m_stream.rdbuf() != nullptr) m_stream.flush();
    } catch (...) {
    }
    try {
        m_stream.imbue(m_savedLocale);
    } catch (...) {
    }
    m_stream.precision(m_precision);
    m_stream.flags(m_flags);
}

CUTF8ReaderGuard::CUTF8ReaderGuard(std::wistream& stream)
    : m_stream(stream),
      m_flags(stream.flags()),
      m_precision(stream.precision()),
      m_savedLocale(stream.getloc()),
      m_status(std::make_shared<CUtf8DecodeStatus>())
{
    Traced("CUTF8ReaderGuard::CUTF8ReaderGuard", trace::kMethod, [&] {
        m_stream.unsetf(std::ios_base::boolalpha);
        m_utf8Locale = std::locale(std::locale::classic(), new CStrictUtf8Facet(m_status));
        m_stream.imbue(m_utf8Locale);
    });
}

CUTF8ReaderGuard::~CUTF8ReaderGuard()
{
    try {
        m_stream.imbue(m_savedLocale);
    } catch (...) {
    }
    m_stream.precision(m_precision);
    m_stream.flags(m_flags);
}

std::string CUTF8ReaderGuard::GetDecodeError() const
{
    return Traced("CUTF8ReaderGuard::GetDecodeError", trace::kQuery, [&]() -> std::string {
        if (m_status->invalidAt >= 0)
            return "invalid UTF-8 sequence at byte offset " + std::to_string(m_status->invalidAt);
        if (m_status->incompleteAt >= 0)
            return "incomplete UTF-8 sequence at byte offset " +
                   std::to_string(m_status->incompleteAt);
        return "";
    });
}

bool is_utf8(const std::string& path)
{
    return Traced("utlcvt : is_utf8 ", trace::kMethod, [&] {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        char head[kByteOrderMarkLength] = {};
        in.read(head, kByteOrderMarkLength);
        return in.gcount() == static_cast<std::streamsize>(kByteOrderMarkLength) &&
               std::char_traits<char>::compare(head, kByteOrderMark, kByteOrderMarkLength) == 0;
    });
}

std::wostream& write_utf8_bom(std::wostream& out)
{
    // The stream's default conversion has no bytes above 0x7F on this
    // platform, so the mark goes out through a UTF-8 guard of its own.
    CUTF8WriterGuard guard(out);
    out.put(L'\uFEFF');
    return out;
}

void read_utf8(std::string& text, std::wistream& in)
{
    Traced("utlcvt : read_utf8 w", trace::kMethod, [&] {
        CUTF8ReaderGuard guard(in);
        // The stream buffer takes ill-formed input in its last chunk for the
        // end of the file, and elsewhere for a read error: either way the
        // guard knows where decoding stopped.
        try {
            ReadWindows1252(text, in);
        } catch (const CWhatError&) {
            const std::string decodeError = guard.GetDecodeError();
            if (!decodeError.empty()) throw CWhatError(decodeError);
            throw;
        }
        const std::string decodeError = guard.GetDecodeError();
        if (!decodeError.empty()) throw CWhatError(decodeError);
    });
}

}  // namespace utl
