// The output stream of a parse-state plug-in and its redirection into a file.
//
// Semantic actions write to one target stream (the host's stream, or the
// process's standard output of the character type). Redirecting makes that
// same stream object write into another stream buffer; ending the redirection
// flushes the stream and gives it its own buffer back. So a reference to the
// stream taken before a redirection stays valid and follows it.
// Invariants: a buffer is saved exactly while a redirection is in force; the
// target never keeps a borrowed buffer after `Restore` or destruction.
// Ownership: neither the target stream nor the borrowed buffer; the plug-in
// owns the file stream whose buffer is lent. One redirection at a time.
// Not a stream of its own, and not for opening files (the plug-in does that).
#pragma once

#include <iostream>
#include <streambuf>

namespace morva {

// The process's standard output of a character type.
template <class C>
std::basic_ostream<C>& StandardOutput();
template <>
inline std::basic_ostream<char>& StandardOutput<char>()
{
    return std::cout;
}
template <>
inline std::basic_ostream<wchar_t>& StandardOutput<wchar_t>()
{
    return std::wcout;
}

template <class C>
class CMV_RedirectOutput {
public:
    using Stream = std::basic_ostream<C>;
    using Buffer = std::basic_streambuf<C>;

    // No stream: the standard output of C.
    explicit CMV_RedirectOutput(Stream* stream) : m_target(stream ? stream : &StandardOutput<C>())
    {}
    CMV_RedirectOutput(const CMV_RedirectOutput&) = delete;
    CMV_RedirectOutput& operator=(const CMV_RedirectOutput&) = delete;
    ~CMV_RedirectOutput() { Restore(); }

    Stream& Target() const { return *m_target; }
    bool IsRedirected() const { return m_saved != nullptr; }

    // Makes the target write into `buffer`; a buffer lent before is flushed
    // and replaced, the stream's own one stays saved.
    void Redirect(Buffer* buffer)
    {
        if (m_saved)
            m_target->flush();
        else
            m_saved = m_target->rdbuf();
        m_target->rdbuf(buffer);
    }

    // Flushes (a stream in a failed state is not) and gives the target its
    // own buffer back; nothing when not redirected.
    void Restore()
    {
        if (!m_saved) return;
        if (m_target->good()) m_target->flush();
        // rdbuf() would clear the state: keep a failed flush visible.
        const auto state = m_target->rdstate();
        m_target->rdbuf(m_saved);
        m_target->setstate(state);
        m_saved = nullptr;
    }

private:
    Buffer* m_saved = nullptr;  // the target's own buffer while redirected; null otherwise
    Stream* m_target;           // the stream `out` gives; not owned
};

}  // namespace morva
