// Test-only: a fresh empty folder under the system's temporary folder,
// removed with everything in it when the test ends, plus small helpers to
// write and read files in it byte for byte.
//
// Each folder has a unique random name, so tests running in parallel never
// share files. The folder and everything in it is owned by the object;
// removal errors are ignored so that a destructor never throws.
// Not for engine code: the engine never creates folders of its own.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <boost/filesystem.hpp>

class CTempFolder {
public:
    CTempFolder()
        : m_path(boost::filesystem::temp_directory_path() /
                 boost::filesystem::unique_path("kiv-test-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(m_path);
    }
    ~CTempFolder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder, without a separator at the end.
    std::string Path() const { return m_path.string(); }
    // The path of `name` in the folder.
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    // Writes `bytes` to `name` in the folder and answers its path.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): name then content, as a file is written
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = File(name);
        std::ofstream out(path, std::ios::binary);
        out << bytes;
        return path;
    }

    // The bytes of the file at `path`.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    boost::filesystem::path m_path;
};
