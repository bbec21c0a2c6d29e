// Test-only: a program's argument vector as exec and posix_spawn take it,
// built from the program's path and its arguments.
//
// The suites that start the hosts as child processes build the same
// null-terminated vector of pointers into strings they own; the object owns
// the strings, so the pointers stay valid as long as it lives.
// Not for engine code: the engine starts no processes.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CCommandLine {
public:
    CCommandLine(std::string program, const std::vector<std::string>& arguments)
    {
        m_words.reserve(arguments.size() + 1);
        m_words.push_back(std::move(program));
        m_words.insert(m_words.end(), arguments.begin(), arguments.end());
        m_argv.reserve(m_words.size() + 1);
        for (std::string& word : m_words) m_argv.push_back(word.data());
        m_argv.push_back(nullptr);
    }
    CCommandLine(const CCommandLine&) = delete;
    CCommandLine& operator=(const CCommandLine&) = delete;

    // The vector, its last element null; valid while the object lives.
    char* const* Argv() { return m_argv.data(); }
    const char* Program() const { return m_words.front().c_str(); }

private:
    std::vector<std::string> m_words;
    std::vector<char*> m_argv;
};
