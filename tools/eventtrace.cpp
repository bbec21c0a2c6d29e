/*
 * Turns a run's callbacks into text lines and hands each line to the writer given at construction.
 * SetInput starts a run by resetting the cursor, the run's position and the stack of open names.
 * Token finds the places of its offsets with PlaceOf, which moves a remembered cursor over the
 * input, and moves on the position where the enter, leave, begin and end lines are placed. Enter
 * and BeginBranch push the text of their closing line, Leave and EndBranch pop it, and in Events
 * mode the stack's depth sets the indentation.
 */
#include "tools/eventtrace.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t kShownBytes = 40;  // of a token's text
constexpr int kPlaceWidth = 8;           // "LINE:COL" padded to this width

// The repetition and option kinds of the branch events.
std::string BranchKind(int kind)
{
    switch (kind) {
    case 3:
        return "option";
    case 4:
        return "zero-or-more";
    case 5:
        return "one-or-more";
    case 6:
        return "counted";
    case 7:
        return "conditional-loop";
    default:
        return "branch " + std::to_string(kind);
    }
}

// `text` in double quotes (`QuotedText`), cut after kShownBytes bytes (at a
// character's first byte), with "..." after the quote.
std::string Shown(std::string_view text)
{
    bool cut = false;
    if (text.size() > kShownBytes) {
        // text[end] is the first byte dropped. With 39 ASCII bytes and then a two-byte character,
        // text[40] is a continuation byte, so the cut moves back to 39 and the character goes as a
        // whole.
        std::size_t end = kShownBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end);
        cut = true;
    }
    // Quoted after the cut, so the limit counts input bytes and no escape sequence is split; the
    // shown text may be longer than 40.
    std::string result = QuotedText(text);
    if (cut) result += "...";
    return result;
}

}  // namespace

std::string QuotedText(std::string_view text)
{
    std::string result = "\"";
    for (const char c : text) {
        // Where plain char is signed, bytes from 0x80 on would be negative and pass the test for
        // control characters below; unsigned keeps UTF-8 text readable.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\r') {
            result += "\\r";
        } else if (c == '\t') {
            result += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            result += escape;
        } else {
            result += c;
        }
    }
    return result + '"';
}

void CEventTrace::SetInput(std::string_view input, bool characters)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    m_input = input;
    m_characters = characters;
    // With byte offsets the mark's three bytes count like others; with character offsets, offset 0
    // is byte 3.
    m_begin = characters && input.substr(0, kByteOrderMark.size()) == kByteOrderMark
                  ? kByteOrderMark.size()
                  : 0;
    m_offset = 0;
    m_place = SPlace{m_begin, 1, 1};
    m_position = 0;
    m_open.clear();
}

CEventTrace::SPlace CEventTrace::PlaceOf(int offset)
{
    // The cursor only moves forward, so an earlier offset starts again from the first counted
    // byte.
    if (offset < m_offset) {
        m_offset = 0;
        m_place = SPlace{m_begin, 1, 1};
    }
    while (m_offset < offset && m_place.byte < m_input.size()) {
        const char c = m_input[m_place.byte++];
        // The continuation bytes of a character belong to it.
        if (m_characters) {
            while (m_place.byte < m_input.size() &&
                   (static_cast<unsigned char>(m_input[m_place.byte]) & 0xC0) == 0x80)
                ++m_place.byte;
        }
        ++m_offset;
        // A line end still belongs to the line it closes: in "ab\nc" offset 2 is 1:3 and offset 3
        // is 2:1.
        if (c == '\n') {
            ++m_place.line;
            m_place.column = 1;
        } else {
            ++m_place.column;
        }
    }
    return m_place;
}

std::string CEventTrace::At(const SPlace& place) const
{
    std::string at = std::to_string(place.line) + ":" + std::to_string(place.column);
    if (m_mode == EMode::Events && at.size() < kPlaceWidth) at.append(kPlaceWidth - at.size(), ' ');
    if (m_mode == EMode::Tokens) at += ' ';
    return at;
}

void CEventTrace::Write(const SPlace& place, const std::string& text)
{
    std::string line = At(place);
    if (m_mode == EMode::Events) line.append(2 * m_open.size(), ' ');
    m_write(line + text);
}

void CEventTrace::BeginDocument(const char* name)
{
    if (m_mode != EMode::Events) return;
    m_write("begin document " + Shown(name ? name : ""));
}

void CEventTrace::EndDocument()
{
    if (m_mode != EMode::Events) return;
    m_write("end document");
}

void CEventTrace::Enter(const char* production)
{
    const std::string name = production ? production : "";
    // Written before the push, as Leave writes after its pop, so both lines stand at the same
    // depth.
    if (m_mode == EMode::Events) Write(PlaceOf(m_position), "enter " + name);
    m_open.push_back("leave " + name);
}

void CEventTrace::Leave()
{
    std::string text = "leave";
    // A leave without an open entry still gets its line, as a bare "leave".
    if (!m_open.empty()) {
        text = m_open.back();
        m_open.pop_back();
    }
    if (m_mode == EMode::Events) Write(PlaceOf(m_position), text);
}

void CEventTrace::Token(const char* name, int tokenStart, int tokenEnd, bool skip)
{
    if (m_mode == EMode::Off) return;
    const SPlace start = PlaceOf(tokenStart);
    const SPlace end = PlaceOf(tokenEnd);
    // Both ends are clamped: substr throws for a start beyond the input, and an end before the
    // start gives an empty text.
    const std::size_t from = std::min(start.byte, m_input.size());
    const std::size_t to = std::max(from, std::min(end.byte, m_input.size()));
    std::string text =
        std::string("token ") + (name ? name : "") + " " + Shown(m_input.substr(from, to - from));
    if (skip) text += " (skip)";
    Write(start, text);
    // Never moves back, so a token that ends earlier leaves the place of later lines alone.
    if (tokenEnd > m_position) m_position = tokenEnd;
}

void CEventTrace::BeginBranch(const char* branch, int kind)
{
    const std::string what = BranchKind(kind);
    if (m_mode == EMode::Events) {
        std::string text = "begin " + what;
        if (branch != nullptr && *branch != '\0') text += std::string(" ") + branch;
        Write(PlaceOf(m_position), text);
    }
    // Pushed in every mode, so the pops stay paired; the branch's name appears only on the begin
    // line.
    m_open.push_back("end " + what);
}

void CEventTrace::EndBranch()
{
    std::string text = "end";
    if (!m_open.empty()) {
        text = m_open.back();
        m_open.pop_back();
    }
    if (m_mode == EMode::Events) Write(PlaceOf(m_position), text);
}
