// qspool printing to a CUPS queue on a private cupsd: the bytes a port would get, one job per
// document; the sensor's window for a stopped queue or an empty paper tray; a server that goes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/cups_test_server.h"

namespace {

// Sensor as given, duplicates and saved screen off, page length 5 (so Manual documents get form
// feeds), 2000 CPS, no page numbers, headers or stamp, edge watch off, margin 0, width 80.
std::string Config(bool sensor) {
    return ConfigRecordBytes(
        {.sensor = sensor ? 1 : 0, .saveScreen = 0, .pageLength = 5, .printerCps = 2000});
}

std::string Lines(const char* word, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += word + std::to_string(1000 + i).substr(1) + "\n";
    return text;
}

class CupsRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!server.Running()) GTEST_SKIP() << "cupsd cannot start here: " << server.Error();
        ASSERT_TRUE(server.AddQueue("office")) << server.ErrorLog();
        cwd.Write("A.TXT", Lines("alpha ", 12));       // Manual: the spooler's page breaks
        cwd.Write("B.TXT", "bravo one\fbravo two\n");  // Auto: its own form feed
        cwd.Write("C.TXT", Lines("line ", 400));       // long enough to act mid-run
    }

    RunOptions Options(const std::vector<std::string>& args, const std::string& printer,
                       bool sensor) {
        cwd.Write("QSCONFIG.CFG", Config(sensor));
        RunOptions options;
        options.args = args;
        options.cwd = cwd.path();
        options.env["QSPOOL_LPT1"] = printer;
        options.env["CUPS_SERVER"] = server.Socket();
        options.env["QSPOOL"] = elsewhere.path();
        return options;
    }

    // What the same run sends to a file port.
    std::string PortBytes(const std::vector<std::string>& args, bool sensor) {
        std::string file = cwd.File("port-" + std::to_string(++portRuns) + ".out");
        TerminalSession session(QSPOOL_BIN, Options(args, file, sensor));
        EXPECT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 0);
        return cwd.Read(file.substr(cwd.path().size() + 1));
    }

    std::vector<std::string> JobsAfterRun(const std::string& queue) {
        EXPECT_TRUE(server.WaitForJobsDone(queue)) << server.ErrorLog();
        return server.JobBytes(queue);
    }

    CupsTestServer server;
    TempDir cwd;
    TempDir elsewhere;
    int portRuns = 0;
};

TEST_F(CupsRunTest, EachDocumentIsOneJobAndAllJobsHoldWhatAPortGets) {
    const std::vector<std::string> args = {"/CO:2", "A.TXT", "B.TXT"};
    std::string port = PortBytes(args, true);
    ASSERT_NE(port.find("alpha 012"), std::string::npos) << port;
    ASSERT_NE(port.find('\f'), std::string::npos);

    TerminalSession session(QSPOOL_BIN, Options(args, "cups:office", true));
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 2u) << "one job per document, all its copies in it";
    EXPECT_EQ(jobs[0] + jobs[1], port);
    EXPECT_EQ(jobs[0].find("bravo"), std::string::npos);
    EXPECT_EQ(jobs[1].find("alpha"), std::string::npos);
    // The device file holds the last job only: each job overwrites it.
    EXPECT_EQ(cups_test::ReadWholeFile(server.DeviceFile("office")), jobs[1]);
}

TEST_F(CupsRunTest, StoppedQueueOpensTheErrorWindowAndEscResumesWhenEnabled) {
    std::string port = PortBytes({"A.TXT"}, true);
    ASSERT_TRUE(server.Tool({"cupsdisable", "office"}));

    TerminalSession session(QSPOOL_BIN, Options({"A.TXT"}, "cups:office", true));
    ASSERT_TRUE(session.WaitForText("Printer ERROR")) << DescribeScreen(session);
    ASSERT_TRUE(server.Tool({"cupsenable", "office"}));
    session.SendKey(Key::Esc);
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], port);
}

TEST_F(CupsRunTest, PaperOutReportedByTheQueueOpensTheErrorWindow) {
    ASSERT_TRUE(server.AddQueue("dry", "echo 'STATE: +media-empty-error' >&2"));
    // A first job lets the filter report the empty tray.
    ASSERT_TRUE(server.Tool({"lp", "-d", "dry", "-o", "raw", cwd.File("B.TXT")}));
    ASSERT_TRUE(server.WaitForJobsDone("dry"));
    std::string port = PortBytes({"A.TXT"}, true);

    TerminalSession session(QSPOOL_BIN, Options({"A.TXT"}, "cups:dry", true));
    ASSERT_TRUE(session.WaitForText("Printer ERROR")) << DescribeScreen(session);
    session.SendText("s");  // sensor off: the held line and the rest go out
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("dry");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1], port);
}

TEST_F(CupsRunTest, QuitFinishesTheJobWithTheQuitBytes) {
    std::string port = PortBytes({"C.TXT"}, false);

    TerminalSession session(QSPOOL_BIN, Options({"C.TXT"}, "cups:office", false));
    session.SendText("-");  // slow lines, so that the quit lands mid-document
    ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
    session.SendText("q");
    ASSERT_TRUE(session.WaitForText("quit ? (Y/N)")) << DescribeScreen(session);
    session.SendText("y");
    ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
    EXPECT_EQ(session.ExitCode(), 0);

    std::vector<std::string> jobs = JobsAfterRun("office");
    ASSERT_EQ(jobs.size(), 1u);
    const std::string quitBytes = "\x18\f\f\r\n";
    ASSERT_GT(jobs[0].size(), quitBytes.size());
    std::string printed = jobs[0].substr(0, jobs[0].size() - quitBytes.size());
    EXPECT_EQ(jobs[0].substr(printed.size()), quitBytes);
    EXPECT_NE(printed.find("line 003\r\n"), std::string::npos);
    EXPECT_EQ(port.substr(0, printed.size()), printed);
}

TEST_F(CupsRunTest, ServerGoneMidRunIsARuntimeErrorWithTheTerminalRestored) {
    for (bool sensor : {false, true}) {
        SCOPED_TRACE(sensor ? "sensor on" : "sensor off");
        CupsTestServer own;
        ASSERT_TRUE(own.Running()) << own.Error();
        ASSERT_TRUE(own.AddQueue("office"));
        RunOptions options = Options({"C.TXT"}, "cups:office", sensor);
        options.env["CUPS_SERVER"] = own.Socket();
        TerminalSession session(QSPOOL_BIN, options);
        session.SendText("-");
        ASSERT_TRUE(session.WaitForText("line 003")) << DescribeScreen(session);
        own.Stop();
        if (sensor) {
            // The sensor may be first to find the server gone: the window opens with an I/O
            // error, and sending the line anyway fails.
            ASSERT_TRUE(session.WaitFor([&] {
                return session.ScreenText().find("Printer ERROR") != std::string::npos ||
                       !session.AltScreenActive();
            }));
            if (session.AltScreenActive()) session.SendText("s");
        }
        ASSERT_TRUE(session.WaitForExit()) << DescribeScreen(session);
        EXPECT_EQ(session.ExitCode(), 160);
        EXPECT_FALSE(session.AltScreenActive());
        EXPECT_TRUE(session.CursorVisible());
        EXPECT_NE(session.RawOutput().find("Runtime error 160: "), std::string::npos);
        EXPECT_NE(session.RawOutput().find(" (cups:office)"), std::string::npos);
    }
}

TEST_F(CupsRunTest, SensorTestAsksTheQueue) {
    const struct {
        const char* tool;
        const char* verdict;
    } cases[] = {
        {"cupsdisable", "The sensor shows your printer to be off-line."},
        {"cupsenable", "The sensor shows your printer to be on-line."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        ASSERT_TRUE(server.Tool({c.tool, "office"}));
        RunOptions options = Options({"/ST"}, "cups:office", true);
        options.input = " ";
        ConsoleResult result = RunConsoleProgram(QSPOOL_BIN, options);
        EXPECT_NE(result.output.find(c.verdict), std::string::npos) << result.output;
        EXPECT_EQ(result.exitCode, 1);
    }
}

}  // namespace
