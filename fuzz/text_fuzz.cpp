// Fuzz target: the foundation's text helpers that take texts from project
// files and scripts: printf-style formatting, backslash escapes and their
// literal form, UTF-8 and wide-stream reading, and the small text functions.
//
// The first byte picks the helper, the rest is its input:
//   0  format: the format text up to the first zero byte, then the arguments,
//      each a kind byte and its value (see `ReadArgs`);
//   1  escapes and text functions on the bytes;
//   2  the bytes as a UTF-8 file, and as a wide stream.
// Errors the helpers document (`CWhatError`) are expected; a result that
// breaks what a helper promises (a literal that does not read back, a valid
// UTF-8 text refused, a byte lost on its way through wide text) is a finding
// and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/utlcvt.h"
#include "foundation/utlfile.h"
#include "foundation/utlformat.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

namespace {

// Stops the run with a message naming the broken promise.
[[noreturn]] void Broken(const char* what, const std::string& input)
{
    std::fprintf(stderr, "text helper broke its promise: %s (input %zu bytes)\n", what,
                 input.size());
    std::abort();
}

// Consumes bytes from the front of a text.
class CReader {
public:
    explicit CReader(std::string_view bytes) : m_bytes(bytes) {}
    bool Empty() const { return m_bytes.empty(); }
    uint8_t Byte()
    {
        if (m_bytes.empty()) return 0;
        const auto value = static_cast<uint8_t>(m_bytes.front());
        m_bytes.remove_prefix(1);
        return value;
    }
    template <class T>
    T Value()
    {
        T value{};
        const std::size_t count = std::min(sizeof(T), m_bytes.size());
        std::memcpy(&value, m_bytes.data(), count);
        m_bytes.remove_prefix(count);
        return value;
    }
    std::string Text(std::size_t length)
    {
        const std::size_t count = std::min(length, m_bytes.size());
        std::string text(m_bytes.substr(0, count));
        m_bytes.remove_prefix(count);
        return text;
    }

private:
    std::string_view m_bytes;
};

// Arguments and the storage they point to, alive for one format call.
struct SArgs {
    std::vector<std::string> texts;
    int32_t counts[8] = {};
    utl::CFormatArgs list;
};

constexpr std::size_t kMaxArgs = 8;

void ReadArgs(CReader& in, SArgs& args)
{
    args.texts.reserve(kMaxArgs);
    while (!in.Empty() && args.list.size() < kMaxArgs) {
        switch (in.Byte() % 6) {
        case 0:
            args.list.push_back(utl::MakeFormatArg(in.Value<int32_t>()));
            break;
        case 1:
            args.list.push_back(utl::MakeFormatArg(in.Value<int64_t>()));
            break;
        case 2:
            args.list.push_back(utl::MakeFormatArg(in.Value<double>()));
            break;
        case 3:
            args.texts.push_back(in.Text(in.Byte()));
            args.list.push_back(utl::MakeFormatArg(args.texts.back()));
            break;
        case 4:
            args.list.push_back(utl::MakeFormatArg(&args.counts[args.list.size()]));
            break;
        default:
            args.list.push_back(utl::MakeFormatArg(static_cast<const void*>(&args)));
            break;
        }
    }
}

void Format(CReader in)
{
    std::string formatText;
    for (uint8_t c = in.Byte(); c != 0; c = in.Byte()) formatText += static_cast<char>(c);
    SArgs args;
    ReadArgs(in, args);
    try {
        (void)utl::internal::FormatChecked(formatText, args.list);
    } catch (const CWhatError&) {
    }
}

void Escapes(const std::string& text)
{
    // Every byte string survives its literal form.
    std::string back;
    try {
        back = utl::ExpandEscapesCopy(utl::Literal(text));
    } catch (const CWhatError&) {
        Broken("the literal form of a text cannot be read back", text);
    }
    if (back != text) Broken("the literal form of a text reads back as another text", text);

    try {
        (void)utl::ExpandEscapesCopy(text);
    } catch (const CWhatError&) {
    }

    if (utl::WideToAnsi(utl::AnsiToWide(text)) != text)
        Broken("a byte changed on its way through wide text", text);
    if (utl::HasUnixLineBreak(utl::LfToCrLf(text)))
        Broken("a bare line feed is left after LfToCrLf", text);
    if (utl::Upper(text).size() != text.size()) Broken("upper-casing changed the length", text);

    (void)utl::Quote(text, true);
    (void)utl::Quote(text, false);
    (void)utl::StripQuotes(text);
    (void)utl::TrimCopy(text);
    (void)utl::TrimRightCopy(text);
    (void)utl::stoi(text);
    if (!text.empty()) {
        const std::string delimiter = text.substr(0, 1 + text.size() % 3);
        std::size_t position = 0;
        std::string piece;
        bool found = false;
        std::size_t pieces = 0;
        while (utl::ExtractNext(text, position, delimiter, piece, found))
            if (++pieces > text.size() + 1) Broken("ExtractNext does not reach the end", text);
    }
}

// Strict UTF-8: the scalar values, or false for an ill-formed text.
bool DecodeUtf8(const std::string& text, std::vector<uint32_t>& values)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        int length = 0;
        uint32_t value = 0;
        uint8_t low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            values.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
            value = (value << 6) | (next & 0x3F);
        }
        values.push_back(value);
        i += length;
    }
    return true;
}

const std::string& ScratchFile()
{
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("kiv_text_fuzz_" + std::to_string(::getpid()) + ".txt"))
                                        .string();
    // Registered once the path is made, so the removal runs before the
    // path's own destructor at exit (registered inside its initialiser it
    // would read a destroyed string and leave the file behind).
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    static_cast<void>(removedAtExit);
    return path;
}

void Utf8(const std::string& bytes)
{
    {
        std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<uint32_t> values;
    const bool valid = DecodeUtf8(bytes, values);
    std::string text;
    bool read = true;
    {
        std::wifstream in(ScratchFile());
        try {
            utl::read_utf8(text, in);
        } catch (const CWhatError&) {
            read = false;
        }
    }
    // The run's texts are Windows-1252: a character without a byte there is
    // refused as an ill-formed sequence is.
    bool holdable = valid;
    for (std::size_t i = 0; holdable && i < values.size(); ++i) {
        if (i == 0 && values[i] == 0xFEFF) continue;
        const auto character = static_cast<wchar_t>(values[i]);
        holdable = utl::WideToAnsi(character) != '?' || character == L'?';
    }
    if (read != holdable)
        Broken(holdable ? "valid UTF-8 refused"
                        : (valid ? "a character without a code-page byte accepted"
                                 : "ill-formed UTF-8 accepted"),
               bytes);
    if (read) {
        const std::size_t expected = values.size() - (!values.empty() && values[0] == 0xFEFF);
        if (text.size() != expected) Broken("UTF-8 read gave another number of characters", bytes);
    }

    // A wide stream of the bytes' own characters reads back as the bytes.
    std::wistringstream wide(utl::AnsiToWide(bytes));
    std::string copy;
    utl::load_file(copy, wide);
    if (copy != bytes) Broken("a wide stream did not read back as its bytes", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        Format(CReader(bytes));
        break;
    case 1:
        Escapes(std::string(bytes));
        break;
    default:
        Utf8(std::string(bytes));
        break;
    }
    return 0;
}
