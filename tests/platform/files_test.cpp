// Files and names: case-blind lookup, DOS error codes, record files, directory search.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "support/ordinary_user.h"
#include "support/scratch_dir.h"

namespace {

// The names keep the order SearchDirectory returned, so a comparison also checks that order.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.Name);
    return names;
}

// directory_iterator lists names in no fixed order, so they are sorted before being compared to a
// list. Dot files and temporary files are listed too, which is what the replacement tests look
// for.
std::vector<std::string> ListedFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(CaseBlindLookup, ExactSpellingFirstElseFirstMatchInNameOrder) {
    ScratchDir dir;
    dir.Write("Docs/Report.TXT", "r");
    dir.Write("Docs/ab", "1");
    dir.Write("Docs/AB", "2");
    dir.Write("Docs/aB", "3");
    const std::string base = dir.path();
    // In byte order, uppercase comes first: AB, aB, ab. So docs/Ab, which matches all three but
    // none exactly, resolves to AB. Once a part does not exist, as missing here, it and every part
    // after it keep the spelling given, while the existing prefix takes the disk's spelling.
    struct Case {
        std::string given, expected;
    } cases[] = {
        {base + "/DOCS/REPORT.txt", base + "/Docs/Report.TXT"},
        {base + "/docs/ab", base + "/Docs/ab"},  // exact spelling wins
        {base + "/docs/Ab", base + "/Docs/AB"},  // else the first in byte order
        {base + "/DOCS/missing/FILE", base + "/Docs/missing/FILE"},
        {base + "/DOCS/", base + "/Docs/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveCaseBlind(c.given), c.expected) << c.given;

    // WorkingDirectory sets the current directory for its scope. A relative name resolves against
    // it and comes back still relative.
    WorkingDirectory here(base);
    EXPECT_EQ(ResolveCaseBlind("docs/report.txt"), "Docs/Report.TXT");
}

TEST(PathNames, ExpandAndSplit) {
    ScratchDir dir;
    WorkingDirectory here(dir.path());
    // The path is read after the change, so the expected values use the same spelling the program
    // sees.
    const std::string cwd = std::filesystem::current_path();
    struct Case {
        std::string given, expected;
    } cases[] = {
        {"a.txt", cwd + "/a.txt"},
        {"./sub/../b.txt", cwd + "/b.txt"},
        {"/x/./y/../z", "/x/z"},
        {"/../..", "/"},
        {"sub/", cwd + "/sub/"},
        {"", cwd},
        {".", cwd},
    };
    // Both . and .. parts are folded away, and .. at the root stays at the root, as /../.. shows.
    // A trailing slash is kept, and both the empty name and . give the current directory.
    for (const Case& c : cases) EXPECT_EQ(ExpandPath(c.given), c.expected) << c.given;

    struct SplitCase {
        std::string path, dir, name, ext;
    } splits[] = {
        {"/home/me/report.old.txt", "/home/me/", "report.old", ".txt"},
        {"README", "", "README", ""},
        {"/dir.d/noext", "/dir.d/", "noext", ""},
        {"/tmp/", "/tmp/", "", ""},
    };
    // Dir keeps its trailing slash. Ext starts at the last dot of the name part only, so
    // report.old.txt splits into report.old and .txt. A dot in a folder name, as in dir.d, gives
    // no extension.
    for (const SplitCase& c : splits) {
        PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.Dir, c.dir) << c.path;
        EXPECT_EQ(parts.Name, c.name) << c.path;
        EXPECT_EQ(parts.Ext, c.ext) << c.path;
    }
}

TEST(DosErrors, FromErrno) {
    ScratchDir dir;
    dir.Write("file", "x");
    // For ENOENT the path decides the code: a missing file in an existing folder gives 2, and a
    // missing folder on the way gives 3.
    EXPECT_EQ(DosErrorFromErrno(ENOENT, dir / "missing"), 2);
    EXPECT_EQ(DosErrorFromErrno(ENOENT, dir / "nodir/missing"), 3);
    EXPECT_EQ(DosErrorFromErrno(ENOTDIR), 3);
    EXPECT_EQ(DosErrorFromErrno(EMFILE), 4);
    EXPECT_EQ(DosErrorFromErrno(ENFILE), 4);
    EXPECT_EQ(DosErrorFromErrno(EACCES), 5);
    EXPECT_EQ(DosErrorFromErrno(EISDIR), 5);
    EXPECT_EQ(DosErrorFromErrno(EBADF), 6);
    // EIO has no code of its own here and also gives 5.
    EXPECT_EQ(DosErrorFromErrno(EIO), 5);
}

TEST(FileHandles, OpenAndReadWithDosCodes) {
    ScratchDir dir;
    dir.Write("Sub/Data.Bin", "0123456789");
    std::filesystem::create_directory(dir / "folder");

    // The name goes through the case-blind lookup, so SUB/data.bin opens Sub/Data.Bin.
    int fd = FileOpenRead(dir / "SUB/data.bin");
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    EXPECT_EQ(FileRead(fd, buffer, 6), 6);
    // The file holds ten bytes: 6 are read first, then only 4 of the 16 asked for, then 0 at the
    // end.
    EXPECT_EQ(FileRead(fd, buffer, sizeof buffer), 4);  // short count at the end of the file
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(FileRead(fd, buffer, sizeof buffer), 0);
    FileClose(fd);
    // A closed descriptor gives the negated DOS code, -6, the same code EBADF gives.
    EXPECT_EQ(FileRead(fd, buffer, 1), -6);

    EXPECT_EQ(FileOpenRead(dir / "Sub/missing"), -2);
    EXPECT_EQ(FileOpenRead(dir / "nodir/missing"), -3);
    // A path that runs through a regular file counts as a missing folder.
    EXPECT_EQ(FileOpenRead(dir / "Sub/Data.Bin/below"), -3);
    // Opening a folder counts as access denied.
    EXPECT_EQ(FileOpenRead(dir / "folder"), -5);
    // A FIFO without a writer would block the open for ever; it is no file to read.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(FileOpenRead(dir / "pipe"), -2);
    // Device files are refused as not found, just like FIFOs.
    EXPECT_EQ(FileOpenRead("/dev/null"), -2);
}

TEST(FileExistsTest, OnlyRegularFilesThatOpenForReading) {
    ScratchDir dir;
    dir.Write("QsConfig.Cfg", "x");
    dir.Write("readonly", "x");
    chmod((dir / "readonly").c_str(), 0444);
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    EXPECT_TRUE(FileExists(dir / "QSCONFIG.CFG"));
    EXPECT_FALSE(FileExists(dir / "missing"));
    EXPECT_FALSE(FileExists(dir / "folder"));
    EXPECT_FALSE(FileExists(dir / "pipe"));  // a record read from it would block
    // Reading is all a configuration needs.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(AsOrdinaryUser([&] { return FileExists(dir / "readonly") ? 1 : 0; }), 1);
}

// Missing parents are made for the user alone; an existing folder (in another case too) is
// used as it is; a file in the way fails.
TEST(MakeDirectoriesTest, CreatesMissingFoldersPrivately) {
    ScratchDir dir;
    dir.Write("Config/keep", "");
    dir.Write("plain", "");
    // A trailing slash is accepted, and every missing level is created.
    ASSERT_TRUE(MakeDirectories(dir.File("new/inner/qspool/")));
    for (const char* made : {"new", "new/inner", "new/inner/qspool"}) {
        // owner_all is 0700, so no created folder has any group or other permission bits.
        EXPECT_EQ(std::filesystem::status(dir.File(made)).permissions(),
                  std::filesystem::perms::owner_all)
            << made;
    }
    // Calling it again on folders that already exist succeeds.
    EXPECT_TRUE(MakeDirectories(dir.File("new/inner/qspool")));
    // config resolves case-blind to the existing Config, so qspool is made inside it rather than
    // in a new config folder.
    EXPECT_TRUE(MakeDirectories(dir.File("config/qspool")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Config/qspool")));
    // The file plain stands where a folder is needed, so creation fails.
    EXPECT_FALSE(MakeDirectories(dir.File("plain/qspool")));
    EXPECT_FALSE(MakeDirectories(dir.File("plain")));
}

TEST(RecordFiles, ReadExactlyOneRecord) {
    ScratchDir dir;
    dir.Write("twenty", "ABCDEFGHIJKLMNOPQRST");
    dir.Write("short", "ABCDEFGHIJKLMN");
    char record[15];
    // 15 of the 20 bytes are read; a file longer than the record is fine.
    EXPECT_EQ(ReadFileRecord(dir / "TWENTY", record, sizeof record), 0);
    EXPECT_EQ(std::string(record, sizeof record), "ABCDEFGHIJKLMNO");
    // A 14-byte file cannot fill a 15-byte record, giving -1, which is kept apart from positive
    // DOS codes such as 2 for a missing file.
    EXPECT_EQ(ReadFileRecord(dir / "short", record, sizeof record), -1);
    EXPECT_EQ(ReadFileRecord(dir / "missing", record, sizeof record), 2);
}

TEST(RecordFiles, WriteReplacingKeepsOneWholeFile) {
    ScratchDir dir;
    dir.Write("qsconfig.cfg", "old content that is longer");
    chmod((dir / "qsconfig.cfg").c_str(), 0640);

    // The existing file, found case-blind, is replaced; its permissions stay.
    ASSERT_TRUE(WriteFileReplacing(dir / "QSCONFIG.CFG", "new", 3));
    EXPECT_EQ(dir.Read("qsconfig.cfg"), "new");
    struct stat st;
    ASSERT_EQ(stat((dir / "qsconfig.cfg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target remains, so no temporary file from the replacement is left behind.
    EXPECT_EQ(ListedFiles(dir.path()), std::vector<std::string>{"qsconfig.cfg"});

    ASSERT_TRUE(WriteFileReplacing(dir / "fresh", "abc", 3));
    EXPECT_EQ(dir.Read("fresh"), "abc");
}

TEST(RecordFiles, WriteReplacingFailureLeavesNothingBehind) {
    ScratchDir dir;
    // The folder does not exist, so the call fails before anything is written.
    EXPECT_FALSE(WriteFileReplacing(dir / "nodir/file", "x", 1));
    // The rename over a directory fails after the temporary file was written.
    std::filesystem::create_directory(dir / "target");
    EXPECT_FALSE(WriteFileReplacing(dir / "target", "x", 1));
    // Even though the rename failed after the temporary file was written, no temporary file is
    // left in either directory.
    EXPECT_EQ(ListedFiles(dir.path()), std::vector<std::string>{"target"});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "target"));
}

TEST(DirectorySearch, RegularVisibleMatchesInNameOrder) {
    ScratchDir dir;
    // Each file holds its own name, so b.txt is 5 bytes long; that is the FileSize checked at the
    // end.
    for (const char* name : {"b.txt", "A.TXT", "c.TXT", ".hidden.txt", "noext", "d.doc"}) {
        dir.Write(std::string("Docs/") + name, name);
    }
    // A folder, a FIFO, a link to b.txt and a dangling link all match *.txt. Of these, only the
    // link to a regular file is listed.
    std::filesystem::create_directory(dir / "Docs/sub.txt");
    mkfifo((dir / "Docs/pipe.txt").c_str(), 0644);
    symlink("b.txt", (dir / "Docs/link.txt").c_str());
    symlink("nowhere", (dir / "Docs/dangling.txt").c_str());

    using V = std::vector<std::string>;
    // Matching ignores case, and results come in byte order of the names, uppercase first.
    EXPECT_EQ(Names(SearchDirectory(dir / "DOCS/*.txt")),
              (V{"A.TXT", "b.txt", "c.TXT", "link.txt"}));
    // *.* also matches names without a dot, as noext shows, but .hidden.txt is still left out.
    EXPECT_EQ(Names(SearchDirectory(dir / "docs/*.*")),
              (V{"A.TXT", "b.txt", "c.TXT", "d.doc", "link.txt", "noext"}));
    // Each ? stands for exactly one character, so d.doc fails on its extension.
    EXPECT_EQ(Names(SearchDirectory(dir / "Docs/?.T?T")), (V{"A.TXT", "b.txt", "c.TXT"}));
    EXPECT_EQ(Names(SearchDirectory(dir / "Docs/NOEXT.*")), (V{"noext"}));
    EXPECT_EQ(Names(SearchDirectory(dir / "Docs/B.TXT")), (V{"b.txt"}));
    // A hidden file named in full is the user's choice; patterns never match one.
    EXPECT_EQ(Names(SearchDirectory(dir / "Docs/.hidden.txt")), (V{".hidden.txt"}));
    // A name that is a folder gives nothing, and so do a missing folder and a path with no name
    // part.
    EXPECT_TRUE(SearchDirectory(dir / "Docs/sub.txt").empty());
    EXPECT_TRUE(SearchDirectory(dir / "nodir/*.*").empty());
    EXPECT_TRUE(SearchDirectory(dir / "Docs/").empty());

    WorkingDirectory here(dir / "Docs");
    std::vector<DirEntry> found = SearchDirectory("b*");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].FileSize, 5);
    struct stat st;
    ASSERT_EQ(stat("b.txt", &st), 0);
    EXPECT_EQ(found[0].FileTime, PackedDosDateTime(st.st_mtime));
}

TEST(DosDateTime, PackedFromLocalTimeAndClamped) {
    std::tm local{};
    local.tm_year = 1990 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    // The fields pack as follows: years since 1980 (10) from bit 25 up, the month counted from 1
    // (tm_mon 5 gives 6), day 15, hour 13, minute 45, and seconds halved, so 31 becomes 15 and the
    // odd second is lost.
    const uint32_t expected =
        (10u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u;
    // mktime reads the fields as local time, so the packing is checked against local time too.
    EXPECT_EQ(PackedDosDateTime(std::mktime(&local)), expected);

    // Any time before 1980 clamps to its first day at midnight, with month and day 1 and all other
    // fields 0.
    EXPECT_EQ(PackedDosDateTime(0), (1u << 21) | (1u << 16));  // 1970: 1980-01-01 00:00
    EXPECT_EQ(PackedDosDateTime(-1000000000000LL), (1u << 21) | (1u << 16));
    const uint32_t latest =
        (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    EXPECT_EQ(PackedDosDateTime(7258118400LL), latest);  // the year 2200
}
