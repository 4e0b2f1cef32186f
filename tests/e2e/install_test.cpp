// The installed programs: cmake --install into a scratch prefix (man pages rendered without
// warnings), and the Debian package built by CPack, unpacked into a scratch root and run from
// there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/harness.h"

namespace {

struct ShellResult {
    std::string output;  // standard output and standard error
    int exitCode = -1;
};

// Runs the command through the shell with standard error sent into the same pipe, so the output
// holds both streams in the order the command wrote them. It reads in 4096-byte chunks until end
// of file, then pclose waits for the command and gives its status.
ShellResult Shell(const std::string& command) {
    ShellResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    // If the pipe cannot be opened, the result stays empty with exit code -1.
    if (pipe == nullptr) return result;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) result.output.append(buf, n);
    int status = pclose(pipe);
    // A command ended by a signal gives -1 here, not 128 + signal as the harness reports for its
    // own runs.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes make the shell take a path as one word, spaces and dollar signs included.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The installed tree's programs run like the build's own.
void ExpectProgramsRun(const std::string& bin, const TempDir& work) {
    // These options are reused for the runs below: the printer variable points at a file in the
    // scratch directory, and each run only replaces the arguments or adds variables.
    RunOptions options;
    options.cwd = work.path();
    options.env["QSPOOL_LPT1"] = work.File("out.prn");
    options.args = {"--version"};
    ConsoleResult version = RunConsoleProgram(bin + "/qspool", options);
    // The version line must match the build's QS_VERSION exactly, newline included.
    EXPECT_EQ(version.output, std::string("qspool ") + QS_VERSION + "\n");
    EXPECT_EQ(version.exitCode, 0);

    options.args = {"/DM"};
    ConsoleResult listing = RunConsoleProgram(bin + "/qspool", options);
    EXPECT_NE(listing.output.find("**  Quillon Default Values  ** \n"), std::string::npos)
        << listing.output;
    EXPECT_EQ(listing.exitCode, 0);

    // The page renderer is found where it was installed, from the program's own folder.
    work.Write("PAGE.TXT", "drawn from the installed renderer\n");
    // A copy, so the pdf: printer target does not carry over to the qscheck run below.
    RunOptions drawing = options;
    drawing.env["QSPOOL_LPT1"] = "pdf:" + work.File("out.pdf");
    drawing.args = {"PAGE.TXT"};
    ConsoleResult drawn = RunConsoleProgram(bin + "/qspool", drawing);
    EXPECT_EQ(drawn.exitCode, 0) << drawn.output;
    // pdftotext given "-" writes the PDF's text to standard output, which Shell captures, so the
    // search checks what was actually drawn.
    EXPECT_NE(Shell("pdftotext " + Quoted(work.File("out.pdf")) + " -")
                  .output.find("drawn from the installed renderer"),
              std::string::npos)
        << drawn.output;

    // No arguments, and QSPOOL is added to the environment so that qscheck has a value to report
    // as found.
    options.args = {};
    options.env["QSPOOL"] = "/opt/qs";
    ConsoleResult check = RunConsoleProgram(bin + "/qscheck", options);
    EXPECT_NE(check.output.find("QSPOOL=/opt/qs  <--- Found it !\n"), std::string::npos)
        << check.output;
    EXPECT_EQ(check.exitCode, 0);
}

TEST(InstallTest, CmakeInstallLaysOutProgramsManPagesAndDocuments) {
    TempDir prefix;
    ShellResult install = Shell(std::string(CMAKE_BIN) + " --install " + Quoted(QS_BUILD_DIR) +
                                " --prefix " + Quoted(prefix.path()));
    ASSERT_EQ(install.exitCode, 0) << install.output;
    // Each expected file is checked on its own, and a failure names the missing path.
    for (const char* file : {"bin/qspool", "bin/qssetup", "bin/qscheck",
                             "share/doc/qspool/README.md", "share/doc/qspool/welcome.txt"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix.File(file))) << file;
    }

    // Each page renders without a warning and names itself for the man-page index.
    const struct {
        const char* page;
        // Each page lists exactly six texts that must appear in its rendered form.
        const char* mentions[6];
    } pages[] = {
        {"qspool",
         {"QSPOOL_LPT1_STATUS", "QSCONFIG.CFG", "EXIT STATUS", "EXAMPLES", "/WF:", "(stdin)"}},
        {"qssetup", {"QSPOOL", "QSCONFIG.CFG", "EXIT STATUS", "EXAMPLES", "--version", "25"}},
        {"qscheck", {"QSPOOL", "Found it", "EXIT STATUS", "EXAMPLES", "--help", "255"}},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        std::string file = prefix.File(std::string("share/man/man1/") + p.page + ".1.gz");
        ASSERT_TRUE(std::filesystem::is_regular_file(file));
        // -ww turns on every groff warning and -z throws away the formatted text, so any output at
        // all is a warning or error.
        ShellResult groff = Shell("zcat " + Quoted(file) + " | groff -ww -z -man -Tutf8");
        EXPECT_EQ(groff.output, "");
        EXPECT_EQ(groff.exitCode, 0);
        // lexgrog prints the whatis entry taken from the NAME section; it must read "page -
        // description".
        ShellResult lexgrog = Shell("lexgrog " + Quoted(file));
        EXPECT_NE(lexgrog.output.find(std::string("\"") + p.page + " - "), std::string::npos)
            << lexgrog.output;
        EXPECT_EQ(lexgrog.exitCode, 0);
        // A fixed width of 80 makes the rendered text, which the mentions are searched in,
        // independent of the terminal running the tests.
        ShellResult man = Shell("MANWIDTH=80 man --warnings -l " + Quoted(file));
        EXPECT_EQ(man.exitCode, 0) << man.output;
        for (const char* text : p.mentions) {
            EXPECT_NE(man.output.find(text), std::string::npos) << text;
        }
    }

    TempDir work;
    ExpectProgramsRun(prefix.File("bin"), work);
}

TEST(InstallTest, DebianPackageStatesItsDependenciesPassesLintianAndRunsFromAScratchRoot) {
    TempDir out;
    ShellResult cpack = Shell(std::string(CPACK_BIN) + " --config " +
                              Quoted(std::string(QS_BUILD_DIR) + "/CPackConfig.cmake") +
                              " -G DEB -B " + Quoted(out.path()));
    ASSERT_EQ(cpack.exitCode, 0) << cpack.output;
    std::string deb;
    // If several .deb files are present, the last one in directory order is kept.
    for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
        if (entry.path().extension() == ".deb") deb = entry.path().string();
    }
    ASSERT_FALSE(deb.empty()) << cpack.output;
    // The package file name is name_version_architecture.deb, so the version sits between
    // "qspool_" and the next underscore.
    EXPECT_NE(deb.find(std::string("qspool_") + QS_VERSION + "_"), std::string::npos) << deb;

    ShellResult depends = Shell("dpkg-deb -f " + Quoted(deb) + " Depends");
    EXPECT_NE(depends.output.find("libncursesw6"), std::string::npos) << depends.output;
    EXPECT_NE(depends.output.find("libcups2"), std::string::npos) << depends.output;
    EXPECT_NE(depends.output.find("libpango-1.0-0"), std::string::npos) << depends.output;
    // The terminal types of today's emulators.
    EXPECT_EQ(Shell("dpkg-deb -f " + Quoted(deb) + " Recommends").output, "ncurses-term\n");

    ShellResult lintian = Shell("lintian --fail-on error " + Quoted(deb));
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    EXPECT_EQ(lintian.output.find("\nE: "), std::string::npos) << lintian.output;

    TempDir root;
    // dpkg-deb -x only unpacks the files into the scratch root and runs no maintainer scripts, so
    // the programs run from there without being installed.
    ShellResult unpack = Shell("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root.path()));
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(root.File("usr/share/man/man1/qspool.1.gz")));
    EXPECT_TRUE(std::filesystem::is_regular_file(root.File("usr/share/doc/qspool/copyright")));
    TempDir work;
    ExpectProgramsRun(root.File("usr/bin"), work);
}

}  // namespace
