// The output file of file runs: an output stream over a file that keeps the
// system's reason for the first write, flush or close that failed, so that a
// run that could not write its target can say why ("No space left on
// device"), not only that it failed.
// One file at a time; `open` forgets the reason of the file before.
#pragma once

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>

class CTargetFile : public std::ostream {
public:
    CTargetFile() : std::ostream(nullptr) { init(&m_buffer); }
    CTargetFile(const CTargetFile&) = delete;
    CTargetFile& operator=(const CTargetFile&) = delete;

    bool is_open() const { return m_buffer.is_open(); }
    void open(const std::string& path, std::ios_base::openmode mode)
    {
        m_buffer.Forget();
        errno = 0;
        if (m_buffer.open(path, mode | std::ios_base::out) == nullptr) {
            m_buffer.KeepOpenFailure();
            setstate(std::ios_base::failbit);
        } else {
            clear();
        }
    }
    void close()
    {
        if (!m_buffer.CloseKeeping()) setstate(std::ios_base::failbit);
    }
    // The errno value of the failed `open` or of the first failure since;
    // 0 when none.
    int Error() const { return m_buffer.Error(); }

private:
    class CBuffer : public std::filebuf {
    public:
        int Error() const { return m_error; }
        void Forget() { m_error = 0; }
        // The reason an `open` failed: it left errno set.
        void KeepOpenFailure() { Keep(); }
        bool CloseKeeping()
        {
            errno = 0;
            const bool closed = close() != nullptr;
            if (!closed) Keep();
            return closed;
        }

    protected:
        int_type overflow(int_type c) override
        {
            errno = 0;
            const int_type result = std::filebuf::overflow(c);
            if (traits_type::eq_int_type(result, traits_type::eof())) Keep();
            return result;
        }
        std::streamsize xsputn(const char_type* s, std::streamsize n) override
        {
            errno = 0;
            const std::streamsize result = std::filebuf::xsputn(s, n);
            if (result < n) Keep();
            return result;
        }
        int sync() override
        {
            errno = 0;
            const int result = std::filebuf::sync();
            if (result != 0) Keep();
            return result;
        }

    private:
        // A failure without an errno value is still an input/output error.
        void Keep()
        {
            if (m_error == 0) m_error = errno != 0 ? errno : EIO;
        }

        int m_error = 0;
    };

    CBuffer m_buffer;
};
