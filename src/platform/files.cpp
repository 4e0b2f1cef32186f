// Files and names on Linux: case-blind lookup, DOS error codes, record files, directory search.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>

namespace {

// Only ASCII A-Z is folded; every other byte, including bytes of multi-byte names, must match
// exactly.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The depth counts open ListingCacheScope objects; the cache is filled only while it is above zero
// and is emptied when the outermost scope closes.
int gListingCacheDepth = 0;
std::map<std::string, std::vector<std::string>> gListingCache;
// Counts real opendir reads only; cache hits are not counted.
uint64_t gListingsRead = 0;

// Every name in the directory (without "." and ".."), in byte order. While a ListingCacheScope
// is open each directory is read once.
const std::vector<std::string>& ListDirectory(const std::string& dir) {
    // Outside a scope the listing lives in this static, so the returned reference stays valid only
    // until the next uncached call.
    static std::vector<std::string> uncached;
    if (gListingCacheDepth > 0) {
        auto cached = gListingCache.find(dir);
        if (cached != gListingCache.end()) return cached->second;
    }
    std::vector<std::string> names;
    ++gListingsRead;
    // An empty dir lists the current directory; a directory that cannot be opened gives an empty
    // list, which inside a scope is cached as well.
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string_view name = e->d_name;
            if (name == "." || name == "..") continue;
            names.emplace_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    // Cached under the exact string given, so "a" and "a/" are separate entries; std::map
    // references survive later inserts.
    if (gListingCacheDepth > 0) return gListingCache[dir] = std::move(names);
    uncached = std::move(names);
    return uncached;
}

// The directory part of a path, up to and including its last "/"; empty for a bare name.
std::string_view DirectoryPart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// "*" any run of characters, "?" exactly one, letters case-blind.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // starP and starN record the last "*" and the name position it was tried from; on a mismatch
    // the star swallows one more character. "a*c" against "abbc": the star starts at n=1, "c"
    // fails on "b" at n=1 and n=2, then matches at n=3, so the result is true.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match nothing, so "abc*" matches "abc".
    return p == pattern.size();
}

// As on DOS, "NAME.*" also stands for a name without any extension, so "*.*" matches every name.
bool SpecMatches(std::string_view pattern, std::string_view name) {
    if (WildcardMatch(pattern, name)) return true;
    // Only names without a dot get this second try: "README.*" matches "readme" through "README",
    // and "*.*" matches "Makefile" through "*".
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        return WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
    }
    return false;
}

DirEntry EntryFromStat(std::string_view name, const struct stat& st) {
    DirEntry entry;
    entry.Name = std::string(name);
    entry.FileTime = PackedDosDateTime(static_cast<int64_t>(st.st_mtime));
    entry.FileSize = static_cast<int64_t>(st.st_size);
    entry.Device = static_cast<uint64_t>(st.st_dev);
    entry.Inode = static_cast<uint64_t>(st.st_ino);
    return entry;
}

// Adds a regular file; one that cannot be read comes with the reason.
bool AddIfRegular(const std::string& path, std::string_view name, std::vector<DirEntry>& out) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is added; directories, devices and
    // dangling links return false.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    DirEntry entry = EntryFromStat(name, st);
    // An unreadable file is still listed, with the strerror text in Problem.
    if (access(path.c_str(), R_OK) != 0) entry.Problem = std::strerror(errno);
    out.push_back(std::move(entry));
    return true;
}

// Only EINTR is retried; any other failure leaves errno for the caller.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        // A short write advances and loops; any error but EINTR stops with false and errno set.
        ssize_t done = write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

int DosErrorFromErrno(int err, std::string_view path) {
    switch (err) {
        case ENOENT: {
            // With no path or a bare name, a missing file is always 2.
            if (path.empty()) return 2;
            std::string dir(DirectoryPart(path));
            if (dir.empty()) return 2;
            struct stat st;
            // "a/b/c.txt" missing gives 2 when "a/b/" is an existing directory and 3 when it is
            // not.
            return (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 2 : 3;
        }
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EBADF:
            return 6;
        default:  // EACCES, EPERM, EISDIR and everything without a DOS counterpart
            return 5;
    }
}

std::string ResolveCaseBlind(std::string_view path) {
    std::string result;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        result = "/";
        pos = 1;
    }
    // Each component is first tried as spelled; only when that fails is the parent listed and
    // searched. Because listings are sorted by byte, asking for "Foo" when only "FOO" and "foo"
    // exist picks "FOO".
    bool found = true;  // once a component is missing, nothing below it can be looked up
    // The <= lets a trailing "/" produce a final empty part, so "a/" comes back as "a/" and "/" as
    // "/".
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        std::string_view part = path.substr(pos, end - pos);
        std::string spelled(part);
        // Empty parts (from "//"), "." and ".." are copied unchanged, as is everything after the
        // first component that matched nothing.
        if (found && !part.empty() && part != "." && part != "..") {
            // lstat, so an exactly spelled dangling symbolic link counts as present.
            if (!PathExists(result + spelled)) {
                found = false;
                for (const std::string& name : ListDirectory(result)) {
                    if (EqualCaseBlind(name, part)) {
                        spelled = name;
                        found = true;
                        break;
                    }
                }
            }
        }
        result += spelled;
        if (slash == std::string_view::npos) break;
        result += '/';
        pos = slash + 1;
    }
    return result;
}

std::string ExpandPath(std::string_view path) {
    std::string full;
    // If getcwd fails, a relative path is taken from "/".
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) != nullptr) full = cwd;
        full += '/';
    }
    full += path;

    std::vector<std::string_view> parts;
    std::string_view rest = full;
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        // Empty parts and "." drop out; ".." above the root is ignored, so "/../a" gives "/a".
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (std::string_view part : parts) {
        result += '/';
        result += part;
    }
    // The root comes out as "/", and a path given with a trailing "/" keeps one.
    if (result.empty() || (!path.empty() && path.back() == '/')) result += '/';
    return result;
}

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    std::string_view dir = DirectoryPart(path);
    std::string_view file = path.substr(dir.size());
    // The extension starts at the last dot of the file part: "a/b.tar.gz" gives Name "b.tar" and
    // Ext ".gz"; ".profile" gives an empty Name and Ext ".profile".
    std::size_t dot = file.rfind('.');
    parts.Dir = std::string(dir);
    if (dot == std::string_view::npos) {
        parts.Name = std::string(file);
    } else {
        parts.Name = std::string(file.substr(0, dot));
        parts.Ext = std::string(file.substr(dot));
    }
    return parts;
}

int FileOpenRead(std::string_view name) {
    std::string resolved = ResolveCaseBlind(name);
    // Non-blocking, so that a FIFO without a writer cannot hold the open up.
    int fd = OpenRetrying(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    // The error is worked out on the resolved spelling, so the missing-directory test sees names
    // as they are on disk.
    if (fd < 0) return -DosErrorFromErrno(errno, resolved);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return -DosErrorFromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        // A directory cannot be read as a file; a pipe, a device or a socket is no file at all.
        return S_ISDIR(st.st_mode) ? -5 : -2;
    }
    // The file is known to be regular now, so blocking mode is restored for the reads that follow.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long FileRead(int fd, void* buffer, std::size_t n) {
    // A short count means the end of the file to the line reader, so fill as far as possible.
    char* out = static_cast<char*>(buffer);
    std::size_t got = 0;
    // Capped so the count always fits the long return value.
    n = std::min<std::size_t>(n, LONG_MAX);
    while (got < n) {
        ssize_t done = read(fd, out + got, n - got);
        if (done < 0) {
            if (errno == EINTR) continue;
            // Bytes already read are returned rather than lost to a later error.
            if (got > 0) break;
            return -DosErrorFromErrno(errno);
        }
        if (done == 0) break;
        got += static_cast<std::size_t>(done);
    }
    return static_cast<long>(got);
}

void FileClose(int fd) {
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    if (fd >= 0) close(fd);
}

int64_t FileSizeOf(int fd) {
    struct stat st;
    // A pipe or device gives -1 even though fstat succeeded.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileExists(std::string_view name) {
    std::string resolved = ResolveCaseBlind(name);
    // Non-blocking so that a FIFO or a device cannot hold the program up.
    int fd = OpenRetrying(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    // Only a regular file is one the programs can read a record from: a FIFO would block the
    // read that follows.
    struct stat info {};
    bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    close(fd);
    return regular;
}

int ReadFileRecord(std::string_view name, void* buffer, std::size_t n) {
    int fd = FileOpenRead(name);
    // FileOpenRead returns minus the DOS code; negating gives the positive code this function
    // reports.
    if (fd < 0) return -fd;
    long got = FileRead(fd, buffer, n);
    FileClose(fd);
    if (got < 0) return static_cast<int>(-got);
    // A read error also comes back as a positive DOS code; a file longer than n bytes succeeds,
    // with only its first n bytes read.
    return static_cast<std::size_t>(got) < n ? -1 : 0;
}

bool WriteFileReplacing(std::string_view name, const void* data, std::size_t n) {
    std::string target = ResolveCaseBlind(name);
    // A trailing "/" names a directory, which this never replaces.
    if (target.empty() || target.back() == '/') return false;
    PathParts parts = SplitPath(target);
    std::string base = target.substr(parts.Dir.size());

    // A hidden temporary name, so a directory search never lists a half-written file.
    std::string temp;
    int fd = -1;
    // For "d/x" the names are "d/.x.<pid>.0.tmp" and onward. O_EXCL never reuses a leftover file;
    // up to 100 suffixes are tried, and any error other than EEXIST stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = parts.Dir + "." + base + "." + std::to_string(getpid()) + "." +
               std::to_string(attempt) + ".tmp";
        fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    struct stat old;
    if (stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Only an existing regular target passes on its mode bits; a new file gets 0666 less the
        // umask, and a failing fchmod is ignored.
        fchmod(fd, old.st_mode & 07777);  // keep the permissions the user gave the file
    }
    // fsync before the rename keeps the renamed file from being empty after a crash. On any
    // failure the temporary is removed and the target is left untouched.
    bool ok = WriteAll(fd, static_cast<const char*>(data), n) && fsync(fd) == 0;
    // close runs even after a failed write, and its own failure also counts.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here no longer endangers the old content.
    int dirFd = OpenRetrying(parts.Dir.empty() ? "." : parts.Dir.c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool MakeDirectories(std::string_view path) {
    std::string target = ResolveCaseBlind(path);
    if (target.empty()) return false;
    // The added slash makes the loop visit the last component; starting at 1 skips the root slash,
    // so "/a/b" creates "/a" and then "/a/b".
    if (target.back() != '/') target += '/';
    for (size_t slash = target.find('/', 1); slash != std::string::npos;
         slash = target.find('/', slash + 1)) {
        std::string part = target.substr(0, slash);
        // EEXIST is accepted even when a file occupies the name; the final stat rejects that case.
        // Existing directories keep their mode.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info;
    return stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<DirEntry> SearchDirectory(std::string_view spec, std::string* problem) {
    std::vector<DirEntry> found;
    // Only the last component can hold wildcards; the directory part is resolved case-blind and
    // never pattern-matched.
    std::string_view dirPart = DirectoryPart(spec);
    std::string_view pattern = spec.substr(dirPart.size());
    std::string why;
    if (pattern.find_first_of("*?") == std::string_view::npos) {
        // A name given in full is the user's choice, hidden or not.
        std::string resolved = ResolveCaseBlind(spec);
        struct stat st;
        // A spec ending in "/" names a directory.
        if (pattern.empty()) {
            why = std::strerror(EISDIR);
        } else if (stat(resolved.c_str(), &st) != 0) {
            why = std::strerror(errno);
        } else if (S_ISDIR(st.st_mode)) {
            why = std::strerror(EISDIR);
        } else if (!AddIfRegular(resolved,
                                 std::string_view(resolved).substr(DirectoryPart(resolved).size()),
                                 found)) {
            why = "Not a regular file";
        }
    } else {
        std::string dir = ResolveCaseBlind(dirPart);
        for (const std::string& name : ListDirectory(dir)) {
            // Hidden names are skipped only here, so "*" and "*.*" never list them while a full
            // name can still reach one.
            if (name[0] == '.' || !SpecMatches(pattern, name)) continue;
            // Entries that cannot be stat'd or are not regular files are dropped without a reason.
            AddIfRegular(dir + name, name, found);
        }
        if (found.empty()) why = "No file matches";
    }
    // Written in every case, so a success clears any earlier text.
    if (problem != nullptr) *problem = why;
    return found;
}

ListingCacheScope::ListingCacheScope() {
    ++gListingCacheDepth;
}

ListingCacheScope::~ListingCacheScope() {
    // Only the outermost scope clears, so nested scopes share one cache and a listing read in an
    // inner scope stays until the outer one ends.
    if (--gListingCacheDepth == 0) gListingCache.clear();
}

uint64_t DirectoryListingsRead() {
    return gListingsRead;
}

uint32_t PackedDosDateTime(int64_t unixTime) {
    // Year offset 0, month 1, day 1; kLatest is year offset 127 (2107) with the seconds field 29,
    // meaning 58 seconds.
    constexpr uint32_t kEarliest = (0u << 25) | (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    constexpr uint32_t kLatest =
        (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    time_t t = static_cast<time_t>(unixTime);
    struct tm local;
    // If the time cannot be converted, negative times clamp to the earliest value and others to
    // the latest.
    if (localtime_r(&t, &local) == nullptr) return unixTime < 0 ? kEarliest : kLatest;
    int year = local.tm_year + 1900;
    if (year < 1980) return kEarliest;
    if (year > 2107) return kLatest;
    // Seconds are stored halved: 13:45:37 gives (13<<11)|(45<<5)|18, and year 1990 stores 10 in
    // bits 25 and up.
    return (static_cast<uint32_t>(year - 1980) << 25) |
           (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
           (static_cast<uint32_t>(local.tm_mday) << 16) |
           (static_cast<uint32_t>(local.tm_hour) << 11) |
           (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(local.tm_sec / 2);
}
