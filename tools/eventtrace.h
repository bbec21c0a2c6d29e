// The readable trace of a run's events (`--events`, `--tokens`).
//
// The engine reports a run as callbacks with offsets and numbers; a user
// wants to see which tokens the grammar read and in which rules. Each event
// becomes one line, placed at its LINE:COLUMN in the input: `token NAME
// "TEXT"` (the text quoted, control characters escaped, cut after 40 bytes
// with "..." after the quote), `enter P` / `leave P`, `begin KIND` / `end
// KIND` for repetitions and options, indented by their nesting and placed
// where the run stood (the end of the last token read). With `--tokens`
// only the token lines are written, without indentation.
// Positions count what the engine counts: bytes, or the decoded characters
// of a file run over a UTF-8 source (after its byte-order mark). The trace
// walks the input forward from the last place asked: one pass per run.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// `text` in double quotes on one line: control characters (as \n, \r, \t or
// \xHH), quotes and backslashes escaped.
std::string QuotedText(std::string_view text);

class CEventTrace {
public:
    enum class EMode {
        Off,     // no trace
        Events,  // every event
        Tokens,  // token lines only
    };
    using Writer = std::function<void(const std::string&)>;

    CEventTrace(EMode mode, Writer writer) : m_mode(mode), m_write(std::move(writer)) {}

    EMode Mode() const { return m_mode; }
    // The input of the run about to start (kept by the caller for the run),
    // and whether its offsets count UTF-8 characters.
    void SetInput(std::string_view input, bool characters);

    void BeginDocument(const char* name);
    void EndDocument();
    void Enter(const char* production);
    void Leave();
    void Token(const char* name, int tokenStart, int tokenEnd, bool skip);
    void BeginBranch(const char* branch, int kind);
    void EndBranch();

private:
    // Byte offset, line and column of the character offset `offset`.
    struct SPlace {
        std::size_t byte = 0;
        long line = 1;
        long column = 1;
    };
    SPlace PlaceOf(int offset);
    std::string At(const SPlace& place) const;
    void Write(const SPlace& place, const std::string& text);

    EMode m_mode;
    Writer m_write;
    std::string_view m_input;
    bool m_characters = false;
    std::size_t m_begin = 0;  // the first byte counted (after a byte-order mark)
    int m_offset = 0;         // the cursor: offset, and its place
    SPlace m_place;
    int m_position = 0;               // where the run stands: the end of the last token
    std::vector<std::string> m_open;  // what enter and begin opened, innermost last
};
