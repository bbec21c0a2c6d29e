// `CRunOutput`: the narrow output stream of runs, which actions write to.
//
// A text run collects its output in memory and hands the text over whole
// (`TakeText` moves it out, nothing is copied). A file run streams: the
// output passes through a fixed block into the target stream as the block
// fills, so a large run never holds its output in memory. A flush from
// script code (`endl`, `flush`) does not reach the target: the bytes leave
// when the block is full and when the run ends, so the target receives the
// same bytes in the same order as if the whole output had been written at
// the end.
//
// A write that the target refuses while the run goes on is not seen by the
// run: the stream stays good (as a memory stream would), the rest of the
// run's output is dropped, and the target stream carries the failure, which
// the caller finds when it closes the target.
// Invariants: in collecting mode the text is everything written since the
// last `Empty` or `TakeText`; in streaming mode the block holds what the
// target has not received yet.
// Ownership: the target stream is the caller's; it must outlive the
// streaming (`EndStreaming` or destruction ends it).
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>

class CRunOutput : public std::ostream {
public:
    CRunOutput() : std::ostream(nullptr) { init(&m_buffer); }
    CRunOutput(const CRunOutput&) = delete;
    CRunOutput& operator=(const CRunOutput&) = delete;
    ~CRunOutput() override { m_buffer.EndStreaming(false); }

    // A copy of the text collected so far (empty while streaming).
    std::string str() const { return m_buffer.Text(); }
    // Drops the collected text, or what the block holds while streaming.
    void Empty() { m_buffer.Empty(); }
    // The collected text, moved out; the output is empty afterwards.
    std::string TakeText() { return m_buffer.TakeText(); }

    // From now on the output goes into `target`; the collected text is dropped.
    void StreamInto(std::ostream& target) { m_buffer.StreamInto(target); }
    // Back to collecting. With `deliver` the target first receives what the
    // block still holds; without, it is dropped.
    void EndStreaming(bool deliver) { m_buffer.EndStreaming(deliver); }
    bool IsStreaming() const { return m_buffer.IsStreaming(); }

private:
    class CBuffer : public std::streambuf {
    public:
        CBuffer() = default;
        ~CBuffer() override = default;

        std::string Text() const;
        void Empty();
        std::string TakeText();
        void StreamInto(std::ostream& target);
        void EndStreaming(bool deliver);
        bool IsStreaming() const { return m_target != nullptr; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char_type* s, std::streamsize n) override;
        int sync() override { return 0; }

    private:
        // Collecting: the bytes written so far, `m_text` being their room.
        std::size_t Collected() const;
        // Collecting: room for `more` bytes after those written so far.
        void Reserve(std::size_t more);
        // Streaming: the block's bytes into the target, the block emptied.
        void Deliver();
        // Streaming: `count` bytes into the target, unless it failed before.
        void Send(const char* bytes, std::streamsize count);
        // `xsputn` of a piece that is not short or does not fit the put area.
        std::streamsize PutPiece(const char_type* s, std::streamsize n);

        static constexpr std::size_t kBlockSize = std::size_t{1} << 16;

        std::string m_text;                // collecting: written bytes, then spare room
        std::size_t m_used = 0;            // collecting: bytes before the put area's start
        std::ostream* m_target = nullptr;  // streaming: the caller's target; else null
        bool m_refused = false;            // streaming: the target refused a write
        std::string m_block;               // streaming: the bytes on their way (kBlockSize)
    };

    CBuffer m_buffer;
};
