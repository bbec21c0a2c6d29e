/*
 * Keeps one self-overwriting status line on standard error while a run reads its input. Begin sets
 * the first due time, Reached records the offset and now and then calls Tick, and Tick calls Draw
 * once the line is due. Draw and Clear share the width of the text on the terminal, which tells
 * them how much to blank.
 */
#include "tools/progressline.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// The run must have gone on this long before the line appears.
constexpr auto kFirstDraw = std::chrono::seconds(1);
constexpr auto kRedraw = std::chrono::milliseconds(250);
// Token offsets arrive often: the clock is read at every this many.
constexpr unsigned kCallsPerClock = 256;

// "515.0 MB", or "8.9 kB" below a megabyte.
std::string Amount(double bytes)
{
    constexpr double kMega = 1e6;
    constexpr double kKilo = 1e3;
    char text[32];
    if (bytes < kMega)
        std::snprintf(text, sizeof text, "%.1f kB", bytes / kKilo);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / kMega);
    return text;
}

}  // namespace

CProgressLine::CProgressLine(bool enabled) : m_wanted(enabled && ::isatty(STDERR_FILENO) == 1) {}

CProgressLine::~CProgressLine() { End(); }

void CProgressLine::Begin(std::uint64_t total)
{
    if (!m_wanted) return;
    m_running = true;
    m_total = total;
    m_offset = 0;
    m_calls = 0;
    m_start = Clock::now();
    m_nextDraw = m_start + kFirstDraw;
}

void CProgressLine::Reached(int offset)
{
    if (!m_running) return;
    // The largest offset wins, so the share never falls within a run; the test keeps a negative
    // offset from becoming a huge unsigned value.
    if (offset > 0) m_offset = std::max(m_offset, static_cast<std::uint64_t>(offset));
    if (++m_calls < kCallsPerClock) return;
    m_calls = 0;
    Tick();
}

void CProgressLine::Tick()
{
    if (!m_running) return;
    const Clock::time_point now = Clock::now();
    if (now >= m_nextDraw) Draw(now);
}

void CProgressLine::Draw(Clock::time_point now)
{
    m_nextDraw = now + kRedraw;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const std::uint64_t read = std::min(m_offset, m_total);
    // Whole percents, rounded down: 216 of 515 bytes give 21600 / 515 = 41. An empty input counts
    // as fully read, which avoids a division by zero.
    const int percent = m_total > 0 ? static_cast<int>(read * 100 / m_total) : 100;
    std::string line = "morvane: " + std::to_string(percent) + "% of " +
                       Amount(static_cast<double>(m_total)) + " read, " +
                       Amount(seconds > 0 ? static_cast<double>(read) / seconds : 0.0) + "/s";
    // Pads over a longer line drawn before.
    const std::size_t length = line.size();
    if (length < m_shown) line.append(m_shown - length, ' ');
    // The closing carriage return leaves the cursor in the first column.
    std::fprintf(stderr, "\r%s\r", line.c_str());
    std::fflush(stderr);
    m_shown = length;
}

void CProgressLine::Clear()
{
    if (m_shown == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(m_shown, ' ').c_str());
    std::fflush(stderr);
    m_shown = 0;
}

void CProgressLine::End()
{
    // Clear does nothing when no line is shown, so the destructor may call this again after an
    // explicit End.
    Clear();
    m_running = false;
}
