// A path value that knows whether it ends in a file name, and the path
// computations that the engine makes with it: a relative path made absolute
// against a base folder, and a free temporary file name in a folder.
//
// `CFileSystem` holds its path text with every backslash turned into '/'
// (project files may store either) and a flag, given at construction and never
// changed: true when the last element names a file, false for a folder.
// It is a plain copyable value and never touches the file system.
// POSIX grammar: "absolute" means starting with '/'; there are no drives, so
// `GetDrive` is always empty.
// Not for resolving "." and ".." in a path on its own: see foundation/utlpath.h.
#pragma once

#include <string>

class CFileSystem {
public:
    CFileSystem(const std::string& path, bool namesFile);

    // Whether the path starts at the root.
    bool IsAbsPath() const;
    // File flag set: the last element without its extension (the part before
    // its last dot); empty when the path ends with a separator. Flag clear: empty.
    std::string GetBasename() const;
    // File flag set: the folder (all elements but the last; "/" for a file in
    // the root, empty for a bare file name); flag clear: the whole path. With
    // `withSeparator` one '/' is appended, also after one that is there, but
    // never to an empty folder: that is the current one and stays empty.
    std::string GetPath(bool withSeparator) const;
    // The root name: always empty here.
    std::string GetDrive() const;

private:
    std::string m_path;  // generic form: '/' between elements
    bool m_namesFile;    // true when the last element is a file name
};

namespace utl {

// `path` itself, each backslash turned into '/', when it is absolute; else
// `path` resolved against the folder `base` (`Rel2Abs`).
std::string GetAbsolutePath(const std::string& base, const std::string& path);

// The first of "temporary.tmp", "temporary0.tmp" .. "temporary98.tmp" in
// `folder` (the current folder when `folder` is empty) that does not exist.
// Throws `CWhatError` with the utility text 22 when all of them exist; a
// failing existence test passes Boost's filesystem error through. The file is
// not created.
std::string temp_filename_in_path(const std::string& folder);

}  // namespace utl
