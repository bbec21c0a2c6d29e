// Reading a project source. The only entry point is `ReadProjectSource`;
// everything else here is private.
//
//   source text --lines--> sections (header + body lines)
//     header: kind, name and attributes, checked against the kind;
//     body:   the element's texts, or the options' `Key = value` lines;
//   sections --> SProjectFile: one entry per element in its map, the maps in
//   byte order of the names, the options in section "ProjectOptions".
// Errors are collected (one per faulty line) so that one run names them all;
// a section whose header is faulty is skipped with its body.
#include "tests/support/projectsource.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "foundation/limits.h"
#include "persistence/engineversion.h"

namespace {

enum class EKind {
    Options,     // the project options; no name, no attributes
    Token,       // a "CToken": definition, then optionally "---" and its action
    Production,  // a "CProduction_LINK" head: the rule text
    Function,    // a "CElementScript", option bits 1 and 2 clear
    Variable,    // a "CElementScript", option bit 1 set
    Table,       // a "CElementScript", option bits 1 and 2 set
};

struct SKindInfo {
    EKind kind;
    const char* word;  // as written in a header
};

constexpr SKindInfo kKinds[] = {
    {EKind::Options, "options"},   {EKind::Token, "token"},       {EKind::Production, "production"},
    {EKind::Function, "function"}, {EKind::Variable, "variable"}, {EKind::Table, "table"},
};

const char* WordOf(EKind kind)
{
    for (const SKindInfo& info : kKinds)
        if (info.kind == kind) return info.word;
    return "?";
}

// Option bits of a script element that its section kind decides.
constexpr uint32_t kVariableBit = 1u << 1;
constexpr uint32_t kFunTableBit = 1u << 2;
constexpr uint32_t kKindBits = kVariableBit | kFunTableBit;
// A production's local options (ignore characters, inclusion) count only with this bit.
constexpr uint32_t kUseLocalOptionsBit = 1u << 0;

constexpr char kOptionsSection[] = "ProjectOptions";
constexpr char kIgnoreCharsKey[] = "IgnoreChars";
// The line that starts a token's action code.
constexpr std::string_view kActionSeparator = "---";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Whether `line` is a header: "[", a word of lower-case letters, then a
// blank or the closing "]", and "]" at the end (trailing blanks allowed).
// Any other line is body text, so a token definition such as "[0-9]+" or a
// rule line "[ sign ]" stays text.
bool IsHeaderLine(std::string_view line)
{
    line = Trim(line);
    if (line.size() < 3 || line.front() != '[' || line.back() != ']' || line[1] == ']')
        return false;
    std::size_t end = 1;
    while (end < line.size() && IsLowerLetter(line[end])) ++end;
    return end > 1 && (line[end] == ']' || IsBlank(line[end]));
}

// Whether `line` opens like a header of a known kind ("[token ...") but does
// not end with "]": a header with a typo, not text of the section above.
bool IsUnclosedHeader(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[' || line.back() == ']') return false;
    for (const SKindInfo& info : kKinds) {
        const std::string_view word = info.word;
        if (line.substr(1, word.size()) == word &&
            (line.size() == word.size() + 1 || IsBlank(line[word.size() + 1]))) {
            return true;
        }
    }
    return false;
}

// Reads a double-quoted text starting at the quote `text[pos]`; `pos` ends
// behind the closing quote. The escapes \t \r \n \\ \" stand for their
// characters; any other backslash stays as written. Empty when the closing
// quote is missing.
std::optional<std::string> ReadQuoted(std::string_view text, std::size_t& pos)
{
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return value;
        }
        if (c == '\\' && pos + 1 < text.size()) {
            const char next = text[pos + 1];
            const char* known = "t\tr\rn\n\\\\\"\"";
            bool replaced = false;
            for (const char* k = known; *k != '\0'; k += 2) {
                if (next == k[0]) {
                    value += k[1];
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                ++pos;
                continue;
            }
        }
        value += c;
    }
    return std::nullopt;
}

// What the value of a project option may be. The engine reads a switch as
// a number that is not 0, so "yes" or "true" would silently mean off: every
// value is checked against what its option takes. A number is read as the
// engine reads it (an optional sign, then decimal digits), so every spelling
// of one number means the same ("01", "+1" and "1"); the file holds it in
// its plain decimal form.
enum class EOptionValue {
    Switch,       // 0 or 1
    Text,         // any text
    Number,       // a whole number, 0 to 2147483647
    IndentDelta,  // a whole number from 0 to 10
    IndentChar,   // tab or ws
    AnyNumber,    // any whole number of 32 bits, stored as a switch: 1 when it is not 0
};

struct SOptionKey {
    const char* key;
    EOptionValue value;
};

// Every key of the project options, the production options' keys among
// them, in byte order. The keys the engine erases from old projects are not
// among them: they mean nothing.
constexpr SOptionKey kOptionKeys[] = {
    {"CaseSensitive", EOptionValue::Switch},
    {"CharTypeTemplate", EOptionValue::Switch},
    {"CommentToCode", EOptionValue::Switch},
    {"ConfigParam", EOptionValue::Text},
    {"CopyCode", EOptionValue::Switch},
    {"CreateConstProductions", EOptionValue::Switch},
    {"CreateInterface", EOptionValue::Switch},
    {"CreateWideCharRegex", EOptionValue::Switch},
    {"DOMBOM", EOptionValue::Switch},
    {"DOMDefaultLabel", EOptionValue::Text},
    {"DOMDocTypeName", EOptionValue::Text},
    {"DOMEncoding", EOptionValue::Text},
    {"DOMPrettyPrint", EOptionValue::Switch},
    {"DOMPublicID", EOptionValue::Text},
    {"DOMRootLabel", EOptionValue::Text},
    {"DOMStandalone", EOptionValue::Switch},
    {"DOMSystemID", EOptionValue::Text},
    {"DOMWriteDeclaration", EOptionValue::Switch},
    {"Exportable", EOptionValue::Switch},
    {"ExtraParam", EOptionValue::Text},
    {"GlobalLiteralScanner", EOptionValue::Switch},
    {"GlobalRegexScanner", EOptionValue::Switch},
    {"IgnoreChars", EOptionValue::Text},
    {"IgnoreWhiteSpace", EOptionValue::Switch},
    {"InclusionOverlapWarning", EOptionValue::Switch},
    {"InclusionProd", EOptionValue::Text},
    {"IndentChar", EOptionValue::IndentChar},
    {"IndentDelta", EOptionValue::IndentDelta},
    {"Interpretable", EOptionValue::Switch},
    {"IsNullableWarning", EOptionValue::Switch},
    {"LATokenBuffer", EOptionValue::Switch},
    {"LookAheadOverlapWarning", EOptionValue::Switch},
    {"MaxLAStackSize", EOptionValue::Number},
    {"MaxStackSize", EOptionValue::Number},
    {"Neatless", EOptionValue::Switch},
    {"NoAnyFailAlt", EOptionValue::Switch},
    {"NoSkipFailAlt", EOptionValue::Switch},
    {"OpSystem", EOptionValue::AnyNumber},
    {"PluginType", EOptionValue::Text},
    {"PossibleAttrMismatchWarning", EOptionValue::Switch},
    {"Preprocessor", EOptionValue::Text},
    {"Separated", EOptionValue::Switch},
    {"SourceEncoding", EOptionValue::Switch},
    {"SourceOpenMode", EOptionValue::Switch},
    {"StartSuccNullableWarning", EOptionValue::Switch},
    {"StateParamRequired", EOptionValue::Switch},
    {"Startrule", EOptionValue::Text},
    {"SubParserOverlapWarning", EOptionValue::Switch},
    {"TargetEncoding", EOptionValue::Switch},
    {"TargetOpenMode", EOptionValue::Switch},
    {"TestAllLiterals", EOptionValue::Switch},
    {"TestAllLiteralsAlways", EOptionValue::Switch},
    {"TestAllRegexsAlways", EOptionValue::Switch},
    {"TestFile", EOptionValue::Text},
    {"UseIgnoreRegex", EOptionValue::Switch},
    {"UseLocalOptions", EOptionValue::Switch},
    {"VersionMajor", EOptionValue::Number},
    {"VersionMinor", EOptionValue::Number},
    {"VersionNotes", EOptionValue::Text},
    {"VersionRelease", EOptionValue::Number},
};

// `text` as a whole number: an optional sign, then decimal digits; empty
// when it is none. Leading zeros do not count, so any number of them is
// read; a magnitude beyond 32 bits is answered as 2^32.
std::optional<int64_t> WholeNumber(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr int64_t kCap = int64_t{1} << 32;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kCap);
    }
    return negative ? -value : value;
}

// The value of the option `key` as the file stores it, or why `value` is
// refused.
struct SOptionValue {
    std::string stored;
    std::string problem;  // empty when taken
};

SOptionValue CheckOptionValue(const std::string& key, const std::string& value)
{
    const SOptionKey* found = nullptr;
    for (const SOptionKey& option : kOptionKeys)
        if (key == option.key) found = &option;
    if (!found) return {{}, "unknown option " + Quoted(key) + " (docs/options.md lists every key)"};
    if (found->value == EOptionValue::Text) return {value, {}};
    if (found->value == EOptionValue::IndentChar) {
        if (value == "tab" || value == "ws") return {value, {}};
        return {{}, "option " + Quoted(key) + " takes tab or ws, not " + Quoted(value)};
    }
    int64_t low = 0;
    int64_t high = INT32_MAX;
    const char* allowed = "a whole number from 0 to 2147483647";
    switch (found->value) {
    case EOptionValue::Switch:
        high = 1;
        allowed = "0 or 1";
        break;
    case EOptionValue::IndentDelta:
        high = 10;
        allowed = "a whole number from 0 to 10";
        break;
    case EOptionValue::AnyNumber:
        low = INT32_MIN;
        allowed = "a whole number from -2147483648 to 2147483647";
        break;
    default:
        break;
    }
    const std::optional<int64_t> number = WholeNumber(Trim(value));
    if (!number || *number < low || *number > high)
        return {{}, "option " + Quoted(key) + " takes " + allowed + ", not " + Quoted(value)};
    if (found->value == EOptionValue::AnyNumber) return {*number != 0 ? "1" : "0", {}};
    return {std::to_string(*number), {}};
}

// The characters of an `IgnoreChars` value that is no pattern, read from
// its text as written (`raw`, quoted or not): \t \r \n \\ \" stand for
// tab, CR, LF, a backslash and a quote, the same with or without quotes.
// The engine expands escapes in this value once more, so a backslash is
// stored twice. Any other backslash is refused: the engine would read it
// by rules no page gives ("\q" as "q", "\b" as a backspace, a last one not
// at all).
SOptionValue IgnoreCharacters(std::string_view raw)
{
    const bool quoted = !raw.empty() && raw.front() == '"';
    // A quoted value was checked to end with its closing quote.
    const std::string_view text = quoted ? raw.substr(1, raw.size() - 2) : raw;
    std::string stored;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            stored += text[i];
            continue;
        }
        if (i + 1 == text.size())
            return {{}, "a backslash ends the value of \"IgnoreChars\" (write \\\\ for one)"};
        const char next = text[++i];
        switch (next) {
        case 't':
            stored += '\t';
            break;
        case 'r':
            stored += '\r';
            break;
        case 'n':
            stored += '\n';
            break;
        case '\\':
            stored += "\\\\";
            break;
        case '"':
            stored += '"';
            break;
        default:
            return {{},
                    "unknown escape " + Quoted(std::string{'\\', next}) +
                        " in the value of \"IgnoreChars\" (it takes \\t \\r \\n \\\\ \\\" only)"};
        }
    }
    return {stored, {}};
}

// An option word: decimal or "0x" hexadecimal, at most 32 bits.
std::optional<uint32_t> ParseOptionWord(std::string_view text)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

struct SHeader {
    EKind kind = EKind::Options;
    std::string name;
    std::map<std::string, std::string> attributes;  // key -> value, escapes resolved
    int line = 0;
};

// The attributes a section of `kind` takes.
bool TakesAttribute(EKind kind, const std::string& key)
{
    if (kind == EKind::Options) return false;
    if (key == "params" || key == "returns" || key == "options" || key == "comment") return true;
    return kind == EKind::Production && (key == "ignore" || key == "inclusion");
}

class CSourceReader {
public:
    CSourceReader(std::string_view text, const std::string& databaseName) : m_text(text)
    {
        m_result.file.databaseName = databaseName;
        m_result.file.version = SVersionRecord::Of(engine_version::kMajor, engine_version::kMinor,
                                                   engine_version::kRelease);
        m_result.file.options = {{kOptionsSection, {}}};
    }

    SProjectSource Read();

private:
    struct SSection {
        std::optional<SHeader> header;  // empty: a faulty header, body skipped
        std::vector<std::string_view> body;
        int firstBodyLine = 0;
    };
    struct SDefinition {
        EKind kind;
        int line;
    };

    void Error(int line, std::string text) { m_result.errors.push_back({line, std::move(text)}); }
    std::optional<SHeader> ParseHeader(std::string_view line, int number);
    void Finish(const SSection& section);
    void FinishOptions(const SSection& section);
    void FinishElement(const SHeader& header, const std::vector<std::string_view>& body,
                       int firstBodyLine);
    bool CheckLength(int line, const std::string& what, const std::string& text);
    bool Claim(std::map<std::string, SDefinition>& names, const SHeader& header);

    std::string_view m_text;
    SProjectSource m_result;
    std::map<std::string, SDefinition> m_tokenNames;  // one map per stored map
    std::map<std::string, SDefinition> m_productionNames;
    std::map<std::string, SDefinition> m_elementNames;  // functions, variables, tables
    int m_optionsLine = 0;                              // line of [options]; 0 before
};

// The body of a section without its leading and trailing blank lines,
// joined with LF.
std::string JoinBody(const std::vector<std::string_view>& lines, std::size_t first,
                     std::size_t last)
{
    while (first < last && Trim(lines[first]).empty()) ++first;
    while (last > first && Trim(lines[last - 1]).empty()) --last;
    std::string text;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) text += '\n';
        text += lines[i];
    }
    return text;
}

SProjectSource CSourceReader::Read()
{
    std::optional<SSection> section;
    bool reportedStrayText = false;
    int number = 0;
    std::size_t pos = 0;
    while (pos < m_text.size()) {
        std::size_t end = m_text.find('\n', pos);
        if (end == std::string_view::npos) end = m_text.size();
        std::string_view line = m_text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (IsHeaderLine(line)) {
            if (section) Finish(*section);
            section.emplace();
            section->header = ParseHeader(line, number);
            section->firstBodyLine = number + 1;
            continue;
        }
        if (IsUnclosedHeader(line)) {
            Error(number, "section header without a closing \"]\"");
            // Its body lines belong to no section that could be stored.
            if (section) Finish(*section);
            section.emplace();
            continue;
        }
        if (section) {
            section->body.push_back(line);
            continue;
        }
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#' || reportedStrayText) continue;
        // Text here would belong to no element; say so once.
        Error(number, "text before the first section header");
        reportedStrayText = true;
    }
    if (section) Finish(*section);

    for (auto* entries : {&m_result.file.tokens, &m_result.file.elements}) {
        std::sort(entries->begin(), entries->end(),
                  [](const SProjectElement& a, const SProjectElement& b) { return a.key < b.key; });
    }
    std::sort(m_result.file.productions.begin(), m_result.file.productions.end(),
              [](const SProjectHead& a, const SProjectHead& b) { return a.key < b.key; });
    std::vector<SOptionFields>& options = m_result.file.options.front().options;
    std::sort(options.begin(), options.end(),
              [](const SOptionFields& a, const SOptionFields& b) { return a.key < b.key; });
    std::stable_sort(m_result.errors.begin(), m_result.errors.end(),
                     [](const SSourceError& a, const SSourceError& b) { return a.line < b.line; });
    return std::move(m_result);
}

// header = "[" kind { blank item } "]"; item = NAME | key "=" quoted-text.
std::optional<SHeader> CSourceReader::ParseHeader(std::string_view line, int number)
{
    line = Trim(line);
    const std::string_view inner = line.substr(1, line.size() - 2);
    std::size_t pos = 0;
    while (pos < inner.size() && IsLowerLetter(inner[pos])) ++pos;
    const std::string_view word = inner.substr(0, pos);

    SHeader header;
    header.line = number;
    const SKindInfo* info = nullptr;
    for (const SKindInfo& candidate : kKinds)
        if (word == candidate.word) info = &candidate;
    if (info == nullptr) {
        Error(number, "unknown section kind " + Quoted(word) +
                          " (expected options, token, production, function, variable or table)");
        return std::nullopt;
    }
    header.kind = info->kind;

    bool first = true;
    while (true) {
        while (pos < inner.size() && IsBlank(inner[pos])) ++pos;
        if (pos >= inner.size()) break;
        const std::size_t start = pos;
        while (pos < inner.size() && !IsBlank(inner[pos]) && inner[pos] != '=' && inner[pos] != '"')
            ++pos;
        const bool isAttribute = pos < inner.size() && inner[pos] == '=';
        const bool isPlainWord = pos >= inner.size() || IsBlank(inner[pos]);
        const bool atName = first && header.kind != EKind::Options;
        first = false;

        if (isPlainWord && atName) {
            header.name = std::string(inner.substr(start, pos - start));
            continue;
        }
        if (isPlainWord && header.kind == EKind::Options) {
            Error(number, "[options] takes no name");
            return std::nullopt;
        }
        if (atName) {
            Error(number, std::string("missing name after ") + Quoted(info->word));
            return std::nullopt;
        }
        // Rest of the item, for the message of a malformed one.
        std::size_t itemEnd = pos;
        while (itemEnd < inner.size() && !IsBlank(inner[itemEnd])) ++itemEnd;
        const std::string item(inner.substr(start, itemEnd - start));
        const std::string key(inner.substr(start, pos - start));
        if (!isAttribute || key.empty() || !std::all_of(key.begin(), key.end(), IsLowerLetter) ||
            pos + 1 >= inner.size() || inner[pos + 1] != '"') {
            Error(number, "malformed attribute " + Quoted(item) + " (expected key=\"value\")");
            return std::nullopt;
        }
        pos += 1;
        std::optional<std::string> value = ReadQuoted(inner, pos);
        if (!value) {
            Error(number, "unterminated quote in attribute " + Quoted(key));
            return std::nullopt;
        }
        if (pos < inner.size() && !IsBlank(inner[pos])) {
            Error(number, "malformed attribute " + Quoted(key) + ": text after its closing quote");
            return std::nullopt;
        }
        if (!TakesAttribute(header.kind, key)) {
            Error(number, "unknown attribute " + Quoted(key) + " for " + info->word);
            return std::nullopt;
        }
        if (!header.attributes.emplace(key, std::move(*value)).second) {
            Error(number, "attribute " + Quoted(key) + " given twice");
            return std::nullopt;
        }
    }
    if (header.kind != EKind::Options && header.name.empty()) {
        Error(number, std::string("missing name after ") + Quoted(info->word));
        return std::nullopt;
    }
    return header;
}

void CSourceReader::Finish(const SSection& section)
{
    if (!section.header) return;
    if (section.header->kind == EKind::Options) {
        FinishOptions(section);
    } else {
        FinishElement(*section.header, section.body, section.firstBodyLine);
    }
}

bool CSourceReader::CheckLength(int line, const std::string& what, const std::string& text)
{
    if (text.size() <= limits::kMaxStringLength) return true;
    Error(line, what + " is " + std::to_string(text.size()) + " bytes long (limit is " +
                    std::to_string(limits::kMaxStringLength) + ")");
    return false;
}

// Records the header's name in its map; false (with the error) when taken.
bool CSourceReader::Claim(std::map<std::string, SDefinition>& names, const SHeader& header)
{
    auto [it, inserted] = names.try_emplace(header.name, SDefinition{header.kind, header.line});
    if (inserted) return true;
    Error(header.line, Quoted(header.name) + " is defined twice (first as a " +
                           WordOf(it->second.kind) + " on line " + std::to_string(it->second.line) +
                           ")");
    return false;
}

// options body = { blank-line | "#" comment | Key "=" value }.
void CSourceReader::FinishOptions(const SSection& section)
{
    const int headerLine = section.header->line;
    if (m_optionsLine != 0) {
        Error(headerLine,
              "[options] given twice (first on line " + std::to_string(m_optionsLine) + ")");
        return;
    }
    m_optionsLine = headerLine;
    std::map<std::string, int> keyLines;
    std::vector<SOptionFields>& options = m_result.file.options.front().options;
    struct SIgnoreChars {
        int line;
        std::string raw;  // as written, quotes and escapes included
        std::size_t index;
    };
    std::optional<SIgnoreChars> ignoreChars;
    for (std::size_t i = 0; i < section.body.size(); ++i) {
        const int number = section.firstBodyLine + static_cast<int>(i);
        const std::string_view line = Trim(section.body[i]);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            Error(number, "options line without \"=\" (expected Key = value)");
            continue;
        }
        const std::string key(Trim(line.substr(0, equals)));
        if (key.empty()) {
            Error(number, "options line without a key (expected Key = value)");
            continue;
        }
        const std::string_view raw = Trim(line.substr(equals + 1));
        std::string value(raw);
        if (!raw.empty() && raw.front() == '"') {
            std::size_t pos = 0;
            std::optional<std::string> quoted = ReadQuoted(raw, pos);
            if (!quoted) {
                Error(number, "unterminated quote in the value of " + Quoted(key));
                continue;
            }
            if (pos != raw.size()) {
                Error(number, "text after the closing quote of the value of " + Quoted(key));
                continue;
            }
            value = std::move(*quoted);
        }
        auto [it, inserted] = keyLines.try_emplace(key, number);
        if (!inserted) {
            Error(number, "option " + Quoted(key) + " given twice (first on line " +
                              std::to_string(it->second) + ")");
            continue;
        }
        if (!CheckLength(number, "option " + Quoted(key), key) ||
            !CheckLength(number, "the value of " + Quoted(key), value)) {
            continue;
        }
        SOptionValue checked = CheckOptionValue(key, value);
        if (!checked.problem.empty()) {
            Error(number, std::move(checked.problem));
            continue;
        }
        if (key == kIgnoreCharsKey) ignoreChars = {number, std::string(raw), options.size()};
        options.push_back({key, std::move(checked.stored), ""});
    }
    // Without a pattern the engine reads escapes in the ignore characters,
    // which needs the value as written; whether it is a pattern may be said
    // after it.
    const bool pattern = std::any_of(options.begin(), options.end(), [](const SOptionFields& o) {
        return o.key == "UseIgnoreRegex" && o.text == "1";
    });
    if (!ignoreChars || pattern) return;
    SOptionValue characters = IgnoreCharacters(ignoreChars->raw);
    if (!characters.problem.empty()) {
        Error(ignoreChars->line, std::move(characters.problem));
        options.erase(options.begin() + static_cast<std::ptrdiff_t>(ignoreChars->index));
        return;
    }
    options[ignoreChars->index].text = std::move(characters.stored);
}

// The source line of the first line that `JoinBody(lines, first, last)`
// keeps, where `lines[0]` is line `firstLine`; 0 when it keeps none.
int FirstKeptLine(const std::vector<std::string_view>& lines, std::size_t first, std::size_t last,
                  int firstLine)
{
    while (first < last && Trim(lines[first]).empty()) ++first;
    return first < last ? firstLine + static_cast<int>(first) : 0;
}

void CSourceReader::FinishElement(const SHeader& header, const std::vector<std::string_view>& body,
                                  int firstBodyLine)
{
    SSourcePlace place{WordOf(header.kind), header.name, header.line, 0, 0};
    const std::string what = std::string(WordOf(header.kind)) + " " + Quoted(header.name);
    SElementFields fields;
    fields.name = header.name;
    auto attribute = [&](const char* key) {
        auto it = header.attributes.find(key);
        return it == header.attributes.end() ? std::string() : it->second;
    };
    fields.comment = attribute("comment");
    fields.params = attribute("params");
    fields.returnType = attribute("returns");

    if (auto it = header.attributes.find("options"); it != header.attributes.end()) {
        const std::optional<uint32_t> word = ParseOptionWord(it->second);
        if (!word) {
            Error(header.line, "malformed attribute options=" + Quoted(it->second) +
                                   " (expected a decimal or 0x number of at most 32 bits)");
            return;
        }
        fields.options = *word;
    }
    const bool isElement = header.kind == EKind::Function || header.kind == EKind::Variable ||
                           header.kind == EKind::Table;
    if (isElement) {
        const uint32_t kindBits = header.kind == EKind::Function   ? 0
                                  : header.kind == EKind::Variable ? kVariableBit
                                                                   : kKindBits;
        const uint32_t given = fields.options & kKindBits;
        if (given != 0 && given != kindBits) {
            Error(header.line, "options=" + Quoted(attribute("options")) + " of a " +
                                   WordOf(header.kind) +
                                   " changes bits 1 and 2, which the section kind sets");
            return;
        }
        fields.options |= kindBits;
    }

    std::size_t textEnd = body.size();
    if (header.kind == EKind::Token) {
        auto separator = std::find_if(body.begin(), body.end(), [](std::string_view line) {
            return Trim(line) == kActionSeparator;
        });
        textEnd = static_cast<std::size_t>(separator - body.begin());
        if (separator != body.end()) {
            fields.csqu = JoinBody(body, textEnd + 1, body.size());
            place.actionLine = FirstKeptLine(body, textEnd + 1, body.size(), firstBodyLine);
        }
    }
    fields.text = JoinBody(body, 0, textEnd);
    place.textLine = FirstKeptLine(body, 0, textEnd, firstBodyLine);

    bool good = CheckLength(header.line, "the name of the " + std::string(WordOf(header.kind)),
                            fields.name) &&
                CheckLength(header.line, "the text of " + what, fields.text) &&
                CheckLength(header.line, "the action of " + what, fields.csqu);
    for (const auto& [key, value] : header.attributes) {
        good = CheckLength(header.line, "attribute " + Quoted(key) + " of " + what, value) && good;
    }

    if (header.kind == EKind::Production) {
        SHeadFields head;
        head.ignoreChars = attribute("ignore");
        head.inclusion = attribute("inclusion");
        // The reader drops local ignore characters and inclusion of a head
        // without local options: refuse rather than lose them unseen.
        if ((!head.ignoreChars.empty() || !head.inclusion.empty()) &&
            (fields.options & kUseLocalOptionsBit) == 0) {
            Error(header.line,
                  "ignore and inclusion take effect only with local options: set bit 0 in options");
            return;
        }
        if (!good || !Claim(m_productionNames, header)) return;
        head.element = std::move(fields);
        m_result.file.productions.push_back({header.name, std::move(head)});
        m_result.places.push_back(std::move(place));
        return;
    }
    const bool isToken = header.kind == EKind::Token;
    if (!good || !Claim(isToken ? m_tokenNames : m_elementNames, header)) return;
    m_result.places.push_back(std::move(place));
    (isToken ? m_result.file.tokens : m_result.file.elements)
        .push_back({header.name, std::move(fields)});
}

}  // namespace

SProjectSource ReadProjectSource(std::string_view text, const std::string& databaseName)
{
    return CSourceReader(text, databaseName).Read();
}
