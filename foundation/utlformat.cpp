// The formatter. Entry points: `FormatList` and `internal::FormatChecked`
// (behind `format`); everything else here is private.
//
// The format text is cut by one pattern into plain pieces and specifications;
// each specification is read into a `CSpec` and replaced by its text:
//
// - Integers (d i u o x X p): digits D and a prefix H ("-", "+" or " " for d,
//   "0" for #o, "0x" for #x and always for p). A precision pads D with zeros
//   and then only blanks pad to the width (the zero flag is ignored); without
//   a precision the zero flag puts zeros between H and D. X upper-cases all.
// - Texts (s k K): a precision above 0 cuts, a width pads with blanks only;
//   K upper-cases after padding. c ignores flags and width.
// - Floating values (e E f g G) are written by a stream in the classic locale
//   and then padded: a value not below zero gets width - len - 1 fill
//   characters plus one more fill (or, in blank-sign mode, one blank in front);
//   a negative f/g/G keeps its minus sign first, before the fill.
// - n stores the number of characters produced so far; %% gives one percent.
// - A width or precision above `limits::kMaxFormatWidth` is refused like a
//   mismatched argument, whatever the conversion: each would otherwise make
//   the call allocate what the format text asks.
#include "foundation/utlformat.h"

#include <cassert>
#include <locale>
#include <sstream>

#include "foundation/limits.h"
#include "foundation/trace.h"
#include "foundation/utlregex.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

namespace utl {

namespace {

// Groups of the pattern of one conversion.
enum class EGroup : int {
    Flags = 1,
    Width = 2,
    Precision = 4,
    Size = 5,
    Conversion = 6,
};

const boost::regex& FormatSpecRegex()
{
    static const boost::regex expression(
        R"(%([+0 #-]?[+0 #-]?[+0 #-]?[+0 #-]?[+0 #-]?)([0-9]+|\*)?(\.([0-9]+|\*)?)?([LlHh])?([diuokKxXcpnsfEeGg%]))");
    return expression;
}

enum class ESignMode {
    None,   // only negative values show a sign
    Plus,   // '+' flag: a plus sign for values not below zero
    Blank,  // ' ' flag (without '+'): a blank in place of the plus sign
};

// One conversion specification as read from the pattern's groups.
struct CSpec {
    std::string text;        // the conversion as written, for messages
    bool left = false;       // '-' flag or a negative width argument
    bool alternate = false;  // '#' flag
    ESignMode sign = ESignMode::None;
    char fill = ' ';  // '0' with the zero flag
    bool hasWidth = false;
    uint32_t width = 0;  // in characters
    bool hasPrecision = false;
    uint32_t precision = 0;
    char conversion = '%';
};

const char* KindName(EFormatArgKind kind)
{
    switch (kind) {
    case EFormatArgKind::Integer:
        return "an integer";
    case EFormatArgKind::Floating:
        return "a floating-point value";
    case EFormatArgKind::Text:
        return "a text";
    case EFormatArgKind::Pointer:
        return "a pointer";
    case EFormatArgKind::Count:
        return "a count pointer";
    }
    return "an unknown value";
}

// The arguments of one call, read in order and checked against their use.
struct CArgReader {
    const CFormatArgs& args;
    std::size_t next = 0;  // index of the next argument to read
};

std::string ArgumentName(const CArgReader& reader, const CSpec& spec)
{
    return "argument " + std::to_string(reader.next) + " for \"" + spec.text + "\"";
}

const CFormatArg& NextArg(CArgReader& reader, const CSpec& spec, EFormatArgKind wanted)
{
    if (reader.next >= reader.args.size())
        throw CWhatError("missing argument " + std::to_string(reader.next + 1) + " for \"" +
                         spec.text + "\"");
    const CFormatArg& arg = reader.args[reader.next++];
    const bool pointerLike =
        wanted == EFormatArgKind::Pointer &&
        (arg.kind == EFormatArgKind::Text || arg.kind == EFormatArgKind::Count);
    if (arg.kind != wanted && !pointerLike)
        throw CWhatError(ArgumentName(reader, spec) + " is " + KindName(arg.kind) + ", not " +
                         KindName(wanted));
    return arg;
}

// A 32-bit integer argument, as the bits of a signed value.
int32_t NextInt32(CArgReader& reader, const CSpec& spec)
{
    const CFormatArg& arg = NextArg(reader, spec, EFormatArgKind::Integer);
    if (arg.integer < std::numeric_limits<int32_t>::min() ||
        arg.integer > std::numeric_limits<uint32_t>::max())
        throw CWhatError(ArgumentName(reader, spec) + " does not fit in 32 bits");
    return static_cast<int32_t>(static_cast<uint32_t>(arg.integer));
}

// Refuses a width or precision (the magnitude asked for, before any sign is
// taken apart) above the limit.
void CheckFieldLimit(const CSpec& spec, const char* what, uint64_t value)
{
    if (value > limits::kMaxFormatWidth)
        throw CWhatError(std::string(what) + " " + std::to_string(value) + " of \"" + spec.text +
                         "\" is too large (limit is " + std::to_string(limits::kMaxFormatWidth) +
                         ")");
}

CSpec ReadSpec(const std::string& piece, CArgReader& args)
{
    boost::smatch groups;
    const bool matched = boost::regex_match(piece, groups, FormatSpecRegex());
    assert(matched && "a piece at an odd position is a whole specification");
    (void)matched;

    CSpec spec;
    spec.text = piece;
    for (char flag : groups.str(static_cast<int>(EGroup::Flags))) {
        switch (flag) {
        case '-':
            spec.left = true;
            break;
        case '#':
            spec.alternate = true;
            break;
        case '+':
            spec.sign = ESignMode::Plus;
            break;
        case ' ':
            if (spec.sign == ESignMode::None) spec.sign = ESignMode::Blank;
            break;
        case '0':
            spec.fill = '0';
            break;
        default:
            break;
        }
    }
    spec.conversion = groups.str(static_cast<int>(EGroup::Conversion))[0];

    const std::string width = groups.str(static_cast<int>(EGroup::Width));
    if (!width.empty()) {
        spec.hasWidth = true;
        // A negative width argument means left alignment; its magnitude is
        // taken in 64 bits, so the most negative value stays large.
        const int64_t value = width == "*" ? NextInt32(args, spec) : utl::stoi(width);
        if (value < 0) spec.left = true;
        const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
        CheckFieldLimit(spec, "width", magnitude);
        spec.width = static_cast<uint32_t>(magnitude);
    }
    const std::string precision = groups.str(static_cast<int>(EGroup::Precision));
    if (!precision.empty()) {
        const int32_t value = precision == "*" ? NextInt32(args, spec) : utl::stoi(precision);
        if (value >= 0) {  // a negative precision argument means none
            CheckFieldLimit(spec, "precision", static_cast<uint64_t>(value));
            spec.hasPrecision = true;
            spec.precision = static_cast<uint32_t>(value);
        }
    }
    return spec;
}

std::string PadText(const CSpec& spec, std::string text)
{
    if (spec.hasWidth && spec.width > text.size()) {
        const std::string blanks(spec.width - text.size(), ' ');
        text = spec.left ? text + blanks : blanks + text;
    }
    return text;
}

std::string IntegerText(const CSpec& spec, CArgReader& args)
{
    std::string digits;
    std::string prefix;
    switch (spec.conversion) {
    case 'd':
    case 'i': {
        const int32_t value = NextInt32(args, spec);
        const int64_t wide = value;
        digits = ultos(static_cast<uint32_t>(wide < 0 ? -wide : wide));
        if (value < 0)
            prefix = "-";
        else if (spec.sign == ESignMode::Plus)
            prefix = "+";
        else if (spec.sign == ESignMode::Blank)
            prefix = " ";
        break;
    }
    case 'u':
        digits = ultos(static_cast<uint32_t>(NextInt32(args, spec)));
        break;
    case 'o':
        digits = ultos(static_cast<uint32_t>(NextInt32(args, spec)), 8);
        if (spec.alternate) prefix = "0";
        break;
    case 'p': {
        // The whole address: a pointer has 64 bits here.
        const auto address =
            reinterpret_cast<uintptr_t>(NextArg(args, spec, EFormatArgKind::Pointer).pointer);
        std::ostringstream hex;
        hex << std::hex << address;
        digits = hex.str();
        prefix = "0x";
        break;
    }
    default:  // x, X
        digits = ultos(static_cast<uint32_t>(NextInt32(args, spec)), 16);
        if (spec.alternate) prefix = "0x";
        break;
    }

    std::string result;
    if (spec.hasPrecision) {
        if (digits.size() < spec.precision) digits.insert(0, spec.precision - digits.size(), '0');
        result = PadText(spec, prefix + digits);
    } else if (spec.hasWidth && !spec.left && spec.fill == '0') {
        const std::size_t length = prefix.size() + digits.size();
        const std::size_t zeros = spec.width > length ? spec.width - length : 0;
        result = prefix + std::string(zeros, '0') + digits;
    } else {
        result = PadText(spec, prefix + digits);
    }
    return spec.conversion == 'X' ? Upper(result) : result;
}

std::string TextText(const CSpec& spec, CArgReader& args)
{
    const CFormatArg& arg = NextArg(args, spec, EFormatArgKind::Text);
    if (arg.text == nullptr) throw CWhatError("null text for \"" + spec.text + "\"");
    std::string text(arg.text, arg.textLength);
    if (spec.hasPrecision && spec.precision > 0 && spec.precision < text.size())
        text.resize(spec.precision);
    text = PadText(spec, text);
    return spec.conversion == 'K' ? Upper(text) : text;
}

std::string FloatingText(const CSpec& spec, CArgReader& args)
{
    const long double value = NextArg(args, spec, EFormatArgKind::Floating).floating;
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    switch (spec.conversion) {
    case 'e':
    case 'E':
        stream.setf(std::ios::scientific, std::ios::floatfield);
        break;
    case 'f':
        stream.setf(std::ios::fixed, std::ios::floatfield);
        break;
    default:
        break;  // g, G: the stream's general notation
    }
    if (spec.hasPrecision)
        stream.precision(spec.precision);
    else
        stream.precision(6);
    if (spec.conversion == 'E' || spec.conversion == 'G') stream.setf(std::ios::uppercase);
    if (spec.sign == ESignMode::Plus) stream.setf(std::ios::showpos);
    stream << value;
    std::string text = stream.str();

    if (!spec.hasWidth || spec.width <= text.size()) return text;
    const std::size_t room = spec.width - text.size();
    const auto padded = [&](const std::string& number, std::size_t count) {
        const std::string fill(count, spec.fill);
        return spec.left ? number + fill : fill + number;
    };
    if (value >= 0) {
        std::string result = padded(text, room - 1);
        if (spec.sign == ESignMode::Blank) return ' ' + result;
        return spec.left ? result + spec.fill : spec.fill + result;
    }
    if (spec.conversion == 'e' || spec.conversion == 'E' || text[0] != '-')
        return padded(text, room);  // also a NaN: no sign of its own to move
    const std::string rest = text.substr(1);
    const std::string fill(room, spec.fill);
    return spec.left ? '-' + rest + fill : '-' + fill + rest;
}

}  // namespace

std::string FormatList(const std::string& formatText, const CFormatArgs& args)
{
    return Traced("utlformat: FormatList", trace::kAccessor, [&] {
        vstr pieces;
        StringToVector(formatText, FormatSpecRegex(), pieces);
        CArgReader reader{args};
        std::size_t produced = 0;  // characters of all pieces so far, for n
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::string& piece = pieces[i];
            if (i % 2 == 1) {
                const CSpec spec = ReadSpec(piece, reader);
                switch (spec.conversion) {
                case '%':
                    piece = "%";
                    break;
                case 'c':
                    piece = std::string(1, static_cast<char>(NextInt32(reader, spec) & 0xFF));
                    break;
                case 's':
                case 'k':
                case 'K':
                    piece = TextText(spec, reader);
                    break;
                case 'n': {
                    int32_t* count = NextArg(reader, spec, EFormatArgKind::Count).count;
                    if (count == nullptr)
                        throw CWhatError("null count pointer for \"" + spec.text + "\"");
                    *count = static_cast<int32_t>(produced);
                }
                    piece.clear();
                    break;
                case 'e':
                case 'E':
                case 'f':
                case 'g':
                case 'G':
                    piece = FloatingText(spec, reader);
                    break;
                default:
                    piece = IntegerText(spec, reader);
                    break;
                }
            }
            produced += piece.size();
        }
        return vtos(pieces, "");
    });
}

namespace internal {

std::string FormatChecked(const std::string& formatText, const CFormatArgs& args)
{
    return Traced("utlformat:", trace::kMethod, [&] {
        try {
            return FormatList(formatText, args);
        } catch (const std::exception& e) {
            throw CWhatError(std::string("format: ") + e.what());
        }
    });
}

}  // namespace internal

}  // namespace utl
