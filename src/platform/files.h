// Files and names: descriptors with DOS error codes, case-blind lookup, directory search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error code for an errno value: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4,
// EACCES/EPERM/EISDIR 5, EBADF 6, anything else 5. `path` tells a missing file (2) from a
// missing directory on its path (3).
int DosErrorFromErrno(int err, std::string_view path = {});

// The path as it exists on disk: each component the exact spelling if present, else the first
// case-blind match in name order. Components that match nothing are kept as given.
std::string ResolveCaseBlind(std::string_view path);
// Relative to the current directory made absolute, "." and ".." resolved (no lookup).
std::string ExpandPath(std::string_view path);

struct PathParts {
    std::string Dir;   // up to and including the last "/"
    std::string Name;  // without extension
    std::string Ext;   // from the last "." of the name on, or empty
};
PathParts SplitPath(std::string_view path);

// Open for reading (case-blind); returns a descriptor >= 0, or minus the DOS error code. A
// directory gives 5; a pipe, device or socket counts as not found (2).
int FileOpenRead(std::string_view name);
// Bytes read (0 at end), or minus the DOS error code.
long FileRead(int fd, void* buffer, std::size_t n);
void FileClose(int fd);
// The size of the open file in bytes; -1 when it is not a regular file or cannot be asked.
int64_t FileSizeOf(int fd);

// Opens for reading and closes again: only a regular file the user may read counts.
bool FileExists(std::string_view name);

// Reads exactly n bytes from the start of the file. 0 done, -1 file shorter than n bytes,
// else the DOS error code of the open.
int ReadFileRecord(std::string_view name, void* buffer, std::size_t n);
// Writes the bytes to a temporary file beside `name` and renames it over `name`, so a failure
// never leaves a short file. True on success.
bool WriteFileReplacing(std::string_view name, const void* data, std::size_t n);

// Creates the directory and any missing parents, each readable by the user alone (0700, as a
// per-user configuration wants). True when the directory exists afterwards.
bool MakeDirectories(std::string_view path);

struct DirEntry {
    std::string Name;       // as on disk
    uint32_t FileTime = 0;  // packed DOS date (high 16 bits) and time
    int64_t FileSize = 0;   // bytes
    uint64_t Device = 0;    // with Inode, the file's identity
    uint64_t Inode = 0;
    std::string Problem;  // why the file cannot be read; empty when it can
};
// Regular files for `spec`. A last component with "*" or "?" matches non-hidden names
// (case-blind; "*.*" matches every name), in name order; any other names one file, looked up
// with the exact spelling first. The directory part is looked up case-blind. When nothing is
// found, `problem` (if given) says why ("No such file or directory", "Is a directory", ...).
std::vector<DirEntry> SearchDirectory(std::string_view spec, std::string* problem = nullptr);

// While one is open, each directory is listed once: a long work file looks up many names in
// the same few directories.
class ListingCacheScope {
  public:
    ListingCacheScope();
    ~ListingCacheScope();
    ListingCacheScope(const ListingCacheScope&) = delete;
    ListingCacheScope& operator=(const ListingCacheScope&) = delete;
};
// How many directory listings have been read from disk so far.
uint64_t DirectoryListingsRead();

uint32_t PackedDosDateTime(int64_t unixTime);  // local time
