// The progress line of a long run on a terminal.
//
// When standard error is a terminal and a run has gone on for a second, one
// line there shows how much of the input the run has read and how fast:
// "morvane: 42% of 515.0 MB read, 16.1 MB/s". It is rewritten in place (a
// carriage return, no newline) a few times a second and cleared when the run
// ends or before any other line goes to standard error, so the host's
// messages stay whole. Nothing is shown off a terminal or when quiet.
// It learns where the run stands from what the host answers anyway: the
// offset of each token the run accepts, and the continue function the
// engine asks during long actions (which only redraws). Offsets count what
// the engine counts (characters of a decoded file run): the share is near,
// never above 100%. Not thread-safe: the engine calls on the host's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class CProgressLine {
public:
    // Shown only when `enabled` and standard error is a terminal.
    explicit CProgressLine(bool enabled);
    CProgressLine(const CProgressLine&) = delete;
    CProgressLine& operator=(const CProgressLine&) = delete;
    ~CProgressLine();

    // Whether the line can be shown at all (the host then asks for token
    // offsets).
    bool Wanted() const { return m_wanted; }
    // A run over `total` input bytes begins now.
    void Begin(std::uint64_t total);
    // The run has read up to `offset`.
    void Reached(int offset);
    // Redraws the line when it is due, without news of the offset.
    void Tick();
    // Removes the line from the terminal; it comes back at the next redraw.
    void Clear();
    // The run ended: the line is cleared and stays away.
    void End();

private:
    void Draw(std::chrono::steady_clock::time_point now);

    bool m_wanted = false;   // enabled and standard error is a terminal
    bool m_running = false;  // between Begin and End
    std::uint64_t m_total = 0;
    std::uint64_t m_offset = 0;
    unsigned m_calls = 0;  // Reached calls since the clock was last read
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_nextDraw;
    std::size_t m_shown = 0;  // characters of the line now on the terminal
};
