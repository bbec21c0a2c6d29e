// UTF-8 on wide streams: guards that make a wide stream read or write UTF-8
// for their lifetime, the byte-order mark, and reading a UTF-8 file into the
// engine's 8-bit text.
//
// A guard remembers its stream's locale, precision and format flags, installs
// a UTF-8 conversion and puts everything back when it goes out of scope; the
// writer flushes first. A guard must not outlive its stream and belongs to the
// thread that uses the stream. Install a guard before the first character is
// read or written through it.
// Decoding is strict: an invalid byte, an overlong form, a surrogate or a
// sequence cut off by the end of the input stops the read, and `read_utf8`
// names the byte offset (counted from where the guard was installed).
// Not for narrow streams; of the texts in memory, only a whole UTF-8 input is
// decoded here (`decode_utf8`).
#pragma once

#include <cstdint>
#include <istream>
#include <locale>
#include <memory>
#include <ostream>
#include <string>

namespace utl {

struct CUtf8DecodeStatus;

class CUTF8WriterGuard {
public:
    explicit CUTF8WriterGuard(std::wostream& stream);
    ~CUTF8WriterGuard();
    CUTF8WriterGuard(const CUTF8WriterGuard&) = delete;
    CUTF8WriterGuard& operator=(const CUTF8WriterGuard&) = delete;

private:
    std::wostream& m_stream;          // not owned; outlives the guard
    std::ios_base::fmtflags m_flags;  // the stream's flags before the guard
    std::streamsize m_precision;      // its precision before the guard
    std::locale m_savedLocale;        // its locale before the guard
    std::locale m_utf8Locale;         // the locale the guard installed
};

class CUTF8ReaderGuard {
public:
    explicit CUTF8ReaderGuard(std::wistream& stream);
    ~CUTF8ReaderGuard();
    CUTF8ReaderGuard(const CUTF8ReaderGuard&) = delete;
    CUTF8ReaderGuard& operator=(const CUTF8ReaderGuard&) = delete;

    // Why decoding stopped, with the byte offset of the offending sequence,
    // or an empty text while the bytes read so far were valid UTF-8.
    std::string GetDecodeError() const;

private:
    std::wistream& m_stream;  // not owned; outlives the guard
    std::ios_base::fmtflags m_flags;
    std::streamsize m_precision;
    std::locale m_savedLocale;
    std::shared_ptr<CUtf8DecodeStatus> m_status;  // shared with the installed conversion
    std::locale m_utf8Locale;
};

// Whether the file at `path` begins with the bytes EF BB BF; false also when
// it cannot be opened.
bool is_utf8(const std::string& path);

// Writes the byte-order mark as the three bytes EF BB BF, whatever the
// stream's own conversion; returns the stream.
std::wostream& write_utf8_bom(std::wostream& out);

// Replaces `text` by the rest of `in` read as UTF-8, in the engine's
// Windows-1252 bytes; a leading byte-order mark is dropped. The input may hold
// the characters of that code page only: ASCII, U+00A0 to U+00FF, the 27
// characters the code page puts at 0x80 to 0x9F (such as the euro sign) and
// U+0081, U+008D, U+008F, U+0090 and U+009D, which keep their bytes. Throws
// `CWhatError` naming the byte offset when the input is no valid UTF-8, and
// naming the character and its byte offset ("character U+0141 at byte offset
// 4 has no Windows-1252 byte") for any other character.
void read_utf8(std::string& text, std::wistream& in);

// The same for bytes in memory: replaces the UTF-8 bytes of `text` by their
// Windows-1252 bytes, with the same refusals and messages. After a refusal
// `text` holds no meaningful bytes.
void decode_utf8(std::string& text);

}  // namespace utl
