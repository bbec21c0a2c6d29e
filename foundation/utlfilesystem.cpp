#include "foundation/utlfilesystem.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "foundation/resstringfactory.h"
#include "foundation/trace.h"
#include "foundation/utlpath.h"
#include "foundation/utlres.h"
#include "foundation/utltext.h"
#include "foundation/whaterror.h"

namespace {

constexpr int kNumberedTempNames = 99;  // temporary0.tmp .. temporary98.tmp
constexpr int kTempNamesExhaustedText = 22;
constexpr const char* kTempStem = "temporary";
constexpr const char* kTempExtension = ".tmp";

}  // namespace

CFileSystem::CFileSystem(const std::string& path, bool namesFile)
    : m_path(path), m_namesFile(namesFile)
{
    Traced("CFileSystem::CFileSystem(const std::string& str, bool", trace::kMethod,
           [&] { std::replace(m_path.begin(), m_path.end(), '\\', utl::kPathSeparator); });
}

bool CFileSystem::IsAbsPath() const
{
    return Traced("CFileSystem::IsAbsPath()", trace::kMethod,
                  [&] { return !m_path.empty() && m_path.front() == utl::kPathSeparator; });
}

std::string CFileSystem::GetBasename() const
{
    return Traced("CFileSystem::GetBasename()", trace::kMethod, [&]() -> std::string {
        if (!m_namesFile) return "";
        const std::size_t slash = m_path.rfind(utl::kPathSeparator);
        const std::string last = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
        return last.substr(0, last.rfind('.'));
    });
}

std::string CFileSystem::GetPath(bool withSeparator) const
{
    return Traced("CFileSystem::GetPath", trace::kMethod, [&] {
        std::string folder = m_path;
        if (m_namesFile) {
            const std::size_t slash = m_path.rfind(utl::kPathSeparator);
            if (slash == std::string::npos) {
                folder.clear();
            } else {
                // Repeated separators before the last element belong to none;
                // a file in the root keeps the root.
                const std::size_t end = m_path.find_last_not_of(utl::kPathSeparator, slash);
                folder =
                    end == std::string::npos ? utl::kPathSeparatorText : m_path.substr(0, end + 1);
            }
        }
        // An empty folder is the current one: a separator would make it the
        // root, and a name appended to it would land there.
        if (withSeparator && !folder.empty()) folder += utl::kPathSeparator;
        return folder;
    });
}

std::string CFileSystem::GetDrive() const
{
    return Traced("CFileSystem::GetDrive()", trace::kMethod, [] { return std::string(); });
}

namespace utl {

std::string GetAbsolutePath(const std::string& base, const std::string& path)
{
    return Traced("utlfilesystem: GetAbsolutePath", trace::kMethod, [&] {
        // An absolute path from a project file may be written with
        // backslashes; like a resolved one it comes back with '/'.
        const CFileSystem value(path, /*namesFile=*/false);
        if (value.IsAbsPath()) return value.GetPath(/*withSeparator=*/false);
        return Rel2Abs(path, base);
    });
}

std::string temp_filename_in_path(const std::string& folder)
{
    return Traced("utlfilesystem: temp_filename_in_path", trace::kMethod, [&] {
        // An empty folder is the current one: the names stay relative.
        std::string prefix = folder;
        if (!prefix.empty()) SeparatorEnd(prefix);
        std::string candidate = prefix + kTempStem + kTempExtension;
        if (!boost::filesystem::exists(candidate)) return candidate;
        for (int n = 0; n < kNumberedTempNames; ++n) {
            candidate = prefix + kTempStem + itos(n) + kTempExtension;
            if (!boost::filesystem::exists(candidate)) return candidate;
        }
        throw CWhatError(GetResString<CUtlres>(kTempNamesExhaustedText));
    });
}

}  // namespace utl
