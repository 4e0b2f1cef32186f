// A private CUPS server for tests: cupsd on a socket in a temporary directory, with queues that
// print to files. Header only, so that unit and end-to-end tests share it without a library.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pdf_text.h"

extern char** environ;

namespace cups_test {

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& text, int mode = 0644) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

// Polls `condition` until it holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace cups_test

class CupsTestServer {
  public:
    // With `tcpPort`, the server also listens on 127.0.0.1:tcpPort, as a server elsewhere does.
    explicit CupsTestServer(int tcpPort = 0) : tcpPort_(tcpPort) { Start(); }
    ~CupsTestServer() {
        Stop();
        if (!dir_.empty()) {
            // A filter the server started may still be finishing in the directory.
            cups_test::WaitUntil(
                [&] {
                    std::error_code ec;
                    std::filesystem::remove_all(dir_, ec);
                    return !std::filesystem::exists(dir_, ec);
                },
                5000);
        }
    }
    CupsTestServer(const CupsTestServer&) = delete;
    CupsTestServer& operator=(const CupsTestServer&) = delete;

    bool Running() const { return pid_ > 0; }
    // Why the server could not start (for a skip message); empty when it runs.
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_; }
    // The value of CUPS_SERVER for clients of this server.
    std::string Socket() const { return dir_ + "/cups.sock"; }
    // The file a queue's device writes; each job overwrites it.
    std::string DeviceFile(const std::string& queue) const { return dir_ + "/" + queue + ".out"; }

    // Adds an enabled queue on a file device. Its filter passes the raw bytes through and keeps
    // a copy of each job's bytes, so that tests can read every job, not only the last. The
    // shell lines of `filterPrologue` run before (for example to report a printer state).
    bool AddQueue(const std::string& queue, const std::string& filterPrologue = "") {
        std::string filter = dir_ + "/bin/filter/" + queue + "-filter";
        cups_test::WriteWholeFile(filter,
                                  "#!/bin/sh\n" + filterPrologue +
                                      "\nif [ -n \"$6\" ]; then src=\"$6\"; else src=-; fi\n"
                                      "cat \"$src\" | tee \"" +
                                      dir_ + "/jobs/" + queue + "-$(printf %06d \"$1\")\"\n",
                                  0755);
        std::string ppd = dir_ + "/" + queue + ".ppd";
        cups_test::WriteWholeFile(ppd,
                                  "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n"
                                  "*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                                  "*LanguageEncoding: ISOLatin1\n*PCFileName: \"QSTEST.PPD\"\n"
                                  "*Manufacturer: \"Test\"\n*Product: \"(Raw file printer)\"\n"
                                  "*ModelName: \"Raw file printer\"\n"
                                  "*ShortNickName: \"Raw file printer\"\n"
                                  "*NickName: \"Raw file printer\"\n*PSVersion: \"(3010.000) 0\"\n"
                                  "*cupsFilter: \"application/vnd.cups-raw 0 " +
                                      queue + "-filter\"\n");
        return Tool({"lpadmin", "-p", queue, "-v", "file://" + DeviceFile(queue), "-P", ppd, "-E"});
    }

    // Adds an enabled queue kept by a small backend that saves each job's bytes (read like
    // AddQueue's) and the content type it finally got (JobTypes). `printerFormat` is what the
    // printer takes: "application/pdf" for a PDF printer (text then goes through CUPS's text
    // filter and its PDF filter), "text/plain" for one that takes text as it comes.
    // `backendEpilogue` runs after the bytes are saved (for example "exit 1"). `pageSize` is
    // the queue's default, A4 or Letter, with 18-point margins.
    bool AddBackendQueue(const std::string& queue, const std::string& printerFormat,
                         const std::string& backendEpilogue = "",
                         const std::string& pageSize = "A4") {
        std::string backend = dir_ + "/bin/backend/qstest";
        cups_test::WriteWholeFile(
            backend,
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && exit 0\n"
            "umask 022\n"
            "queue=${DEVICE_URI#qstest:/}\n"
            "name=$queue-$(printf %06d \"$1\")\n"
            "if [ -n \"$6\" ]; then src=\"$6\"; else src=-; fi\n"
            "cat \"$src\" > \"" +
                dir_ + "/jobs/$name\"\n" + "printf %s \"$FINAL_CONTENT_TYPE\" > \"" + dir_ +
                "/types/$name\"\n" + ". \"" + dir_ + "/epilogue-$queue\"\n" + "exit 0\n",
            0755);
        cups_test::WriteWholeFile(dir_ + "/epilogue-" + queue, backendEpilogue + "\n");
        std::string wrapper =
            printerFormat == "application/pdf" ? "application/vnd.cups-pdf" : printerFormat;
        std::string ppd = dir_ + "/" + queue + ".ppd";
        cups_test::WriteWholeFile(
            ppd,
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
            "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
            "*PCFileName: \"QSBACK.PPD\"\n*Manufacturer: \"Test\"\n"
            "*Product: \"(Test printer)\"\n*ModelName: \"Test printer\"\n"
            "*ShortNickName: \"Test printer\"\n*NickName: \"Test printer\"\n"
            "*PSVersion: \"(3010.000) 0\"\n"
            "*cupsFilter2: \"" +
                wrapper + " " + printerFormat + " 0 -\"\n" +
                "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup "
                "*PageSize\n*DefaultPageSize: " +
                pageSize +
                "\n*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                "*CloseUI: *PageSize\n"
                "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: 10 AnySetup "
                "*PageRegion\n*DefaultPageRegion: " +
                pageSize +
                "\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
                "*CloseUI: *PageRegion\n*DefaultImageableArea: " +
                pageSize +
                "\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
                "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n"
                "*DefaultPaperDimension: " +
                pageSize +
                "\n*PaperDimension A4/A4: \"595 842\"\n"
                "*PaperDimension Letter/US Letter: \"612 792\"\n");
        return Tool({"lpadmin", "-p", queue, "-v", "qstest:/" + queue, "-P", ppd, "-E"});
    }

    // Adds an enabled queue on a printer that prints slowly and says so as a real one does: it
    // takes a sheet every `sheetMs` (the document's form feeds, or its pages when it is a PDF),
    // reports each with "PAGE: N 1", and while PaperOutTrigger(queue) exists reports an empty
    // tray ("STATE: +media-empty-error") and waits, then "STATE: -media-empty-error". Its jobs
    // are kept as AddQueue's are; SheetsOut tells how many sheets each job gave.
    bool AddSlowQueue(const std::string& queue, int sheetMs = 250) {
        std::string backend = dir_ + "/bin/backend/qsslow";
        char delay[32];
        std::snprintf(delay, sizeof delay, "%d.%03d", sheetMs / 1000, sheetMs % 1000);
        cups_test::WriteWholeFile(
            backend,
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && exit 0\n"
            "umask 022\n"
            "queue=${DEVICE_URI#qsslow:/}\n"
            "name=$queue-$(printf %06d \"$1\")\n"
            "job=\"" +
                dir_ +
                "/jobs/$name\"\n"
                "if [ -n \"$6\" ]; then cat \"$6\" > \"$job\"; else cat > \"$job\"; fi\n"
                "if [ \"$(head -c 5 \"$job\")\" = '%PDF-' ]; then\n"
                "  sheets=$(pdfinfo \"$job\" | awk '/^Pages:/ {print $2}')\n"
                "else\n"
                "  # its form feeds, and a sheet begun after the last of them\n"
                "  sheets=$(tr -cd '\\f' < \"$job\" | wc -c)\n"
                "  rest=$({ cat \"$job\"; printf '\\001'; } | tr '\\f' '\\000' | tail -z -n 1 |"
                " tr -d '\\r\\n\\001\\000' | wc -c)\n"
                "  [ \"$rest\" -gt 0 ] && sheets=$((sheets + 1))\n"
                "fi\n"
                "trigger=\"" +
                dir_ +
                "/paper-out-$queue\"\n"
                "n=0\n"
                "while [ \"$n\" -lt \"$sheets\" ]; do\n"
                "  if [ -e \"$trigger\" ]; then\n"
                "    echo 'STATE: +media-empty-error' >&2\n"
                "    while [ -e \"$trigger\" ]; do sleep 0.05; done\n"
                "    echo 'STATE: -media-empty-error' >&2\n"
                "  fi\n"
                "  sleep " +
                std::string(delay) +
                "\n"
                "  n=$((n + 1))\n"
                "  echo \"PAGE: $n 1\" >&2\n"
                "  echo \"$n\" > \"" +
                dir_ +
                "/types/$name\"\n"
                "done\n"
                "exit 0\n",
            0755);
        return Tool({"lpadmin", "-p", queue, "-v", "qsslow:/" + queue, "-E"});
    }
    // The file whose presence empties the paper tray of a queue made by AddSlowQueue.
    std::string PaperOutTrigger(const std::string& queue) const {
        return dir_ + "/paper-out-" + queue;
    }
    // The sheets each job of a queue made by AddSlowQueue has given so far, in job order.
    std::vector<int> SheetsOut(const std::string& queue) const {
        std::vector<int> sheets;
        for (const std::string& name : JobFiles("/types/", queue)) {
            sheets.push_back(std::atoi(cups_test::ReadWholeFile(name).c_str()));
        }
        return sheets;
    }

    // The final content type of each job of a queue made by AddBackendQueue, in job order.
    std::vector<std::string> JobTypes(const std::string& queue) const {
        std::vector<std::string> types;
        for (const std::string& name : JobFiles("/types/", queue)) {
            types.push_back(cups_test::ReadWholeFile(name));
        }
        return types;
    }

    // How many requests of an IPP operation ("Get-Printer-Attributes") the server has logged.
    int RequestCount(const std::string& operation) const {
        std::istringstream log(cups_test::ReadWholeFile(dir_ + "/log/access_log"));
        int count = 0;
        for (std::string line; std::getline(log, line);) {
            if (line.find(" " + operation + " ") != std::string::npos) ++count;
        }
        return count;
    }

    // The state the server gives a job ("pending", "processing", "canceled", "completed", ...),
    // empty when it cannot say.
    std::string JobState(int jobId) const {
        std::string test = dir_ + "/job-state.test";
        cups_test::WriteWholeFile(test,
                                  "{\n OPERATION Get-Job-Attributes\n GROUP operation\n"
                                  " ATTR charset attributes-charset utf-8\n"
                                  " ATTR language attributes-natural-language en\n"
                                  " ATTR uri job-uri $uri\n"
                                  " ATTR keyword requested-attributes job-state\n"
                                  " DISPLAY job-state\n}\n");
        // ipptool reaches a local socket named as the host, its slashes encoded.
        std::string host;
        for (char c : Socket()) host += c == '/' ? std::string("%2F") : std::string(1, c);
        std::string out;
        Tool({"ipptool", "ipp://" + host + "/jobs/" + std::to_string(jobId), test}, &out);
        // A table: the attribute's name, a rule, then its value.
        std::size_t at = out.find("-\n");
        if (at == std::string::npos) return {};
        std::string value = out.substr(at + 2, out.find('\n', at + 2) - at - 2);
        return value.substr(0, value.find_last_not_of(' ') + 1);
    }

    // Runs a CUPS client program (lpadmin, cupsdisable, lpstat, ...) against this server.
    bool Tool(const std::vector<std::string>& args, std::string* output = nullptr) const {
        std::string capture = dir_ + "/tool.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, capture.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> env = {"CUPS_SERVER=" + Socket()};
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "CUPS_SERVER=", 12) != 0) env.push_back(*e);
        }
        // The admin tools live in /usr/sbin, which a user's PATH often lacks.
        std::string program = args[0];
        for (const char* dir : {"/usr/sbin/", "/usr/bin/"}) {
            if (access((dir + args[0]).c_str(), X_OK) == 0) {
                program = dir + args[0];
                break;
            }
        }
        pid_t pid = -1;
        int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, Pointers(args).data(),
                              Pointers(env).data());
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        bool ok = rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
        if (output != nullptr) *output = cups_test::ReadWholeFile(capture);
        return ok;
    }

    // Waits until the queue holds no job that is not completed.
    bool WaitForJobsDone(const std::string& queue, int timeoutMs = 10000) const {
        return cups_test::WaitUntil(
            [&] {
                std::string out;
                return Tool({"lpstat", "-o", queue}, &out) && out.empty();
            },
            timeoutMs);
    }

    // The bytes of every job the queue has printed, in job order.
    std::vector<std::string> JobBytes(const std::string& queue) const {
        std::vector<std::string> jobs;
        for (const std::string& name : JobFiles("/jobs/", queue)) {
            jobs.push_back(cups_test::ReadWholeFile(name));
        }
        return jobs;
    }

    // The path of the file a job of a queue left in jobs/, in job order.
    std::vector<std::string> JobFiles(const std::string& sub, const std::string& queue) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_ + sub)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(queue + "-")) names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string ErrorLog() const { return cups_test::ReadWholeFile(dir_ + "/log/error_log"); }

    // Ends the server (SIGTERM to its process id) and waits for it.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

  private:
    static std::vector<char*> Pointers(const std::vector<std::string>& words) {
        std::vector<char*> pointers;
        for (const std::string& w : words) pointers.push_back(const_cast<char*>(w.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    }

    void Start() {
        char pattern[] = "/tmp/qscups.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error_ = "cannot create a temporary directory";
            return;
        }
        dir_ = pattern;
        // cupsd runs its filters as an unprivileged user, which must reach the files here.
        chmod(dir_.c_str(), 0755);
        for (const char* sub : {"/bin", "/bin/filter", "/bin/backend", "/bin/daemon", "/spool",
                                "/cache", "/state", "/log", "/jobs", "/types"}) {
            std::filesystem::create_directory(dir_ + sub);
            chmod((dir_ + sub).c_str(), 0755);
        }
        chmod((dir_ + "/jobs").c_str(), 0777);
        chmod((dir_ + "/types").c_str(), 0777);
        std::error_code ec;
        std::filesystem::create_symlink("/usr/lib/cups/daemon/cups-exec",
                                        dir_ + "/bin/daemon/cups-exec", ec);
        // CUPS's own text and PDF filters (Debian package cups-filters), for queues that print
        // text as PDF.
        for (const char* filter : {"texttopdf", "pdftopdf"}) {
            std::filesystem::create_symlink(std::string("/usr/lib/cups/filter/") + filter,
                                            dir_ + "/bin/filter/" + filter, ec);
        }
        // The text filter asks fontconfig for "monospace": pin it to the face the tests read
        // back, whatever other fonts the machine has.
        std::filesystem::create_directories(dir_ + "/fontcache");
        chmod((dir_ + "/fontcache").c_str(), 0777);
        cups_test::WriteWholeFile(
            dir_ + "/fonts.conf",
            pdf_text::FontConfigText({pdf_text::FontFile(pdf_text::kTestMonoFamily)},
                                     dir_ + "/fontcache"));
        std::string listenTcp =
            tcpPort_ > 0 ? "Listen 127.0.0.1:" + std::to_string(tcpPort_) + "\n" : "";
        cups_test::WriteWholeFile(dir_ + "/cupsd.conf", listenTcp + "Listen " + Socket() +
                                                            "\n"
                                                            "LogLevel warn\n"
                                                            "AccessLogLevel all\n"
                                                            "Browsing No\n"
                                                            "WebInterface No\n"
                                                            "DefaultAuthType None\n"
                                                            "<Location />\n"
                                                            "  Order allow,deny\n"
                                                            "  Allow all\n"
                                                            "</Location>\n"
                                                            "<Policy default>\n"
                                                            "  <Limit All>\n"
                                                            "    Order deny,allow\n"
                                                            "  </Limit>\n"
                                                            "</Policy>\n");
        std::string files =
            "ServerRoot " + dir_ + "\nRequestRoot " + dir_ + "/spool\nStateDir " + dir_ +
            "/state\nCacheDir " + dir_ + "/cache\nServerBin " + dir_ + "/bin\nErrorLog " + dir_ +
            "/log/error_log\nAccessLog " + dir_ + "/log/access_log\nPageLog " + dir_ +
            "/log/page_log\nPrintcap " + dir_ +
            "/printcap\nFileDevice Yes\n"
            // Filters get it from here; cupsd 2.4 did not pass it on from cupsd.conf.
            "SetEnv FONTCONFIG_FILE " +
            dir_ + "/fonts.conf\n";
        if (geteuid() == 0) files += "SystemGroup root\n";
        cups_test::WriteWholeFile(dir_ + "/cups-files.conf", files);

        if (access("/usr/sbin/cupsd", X_OK) != 0) {
            error_ = "/usr/sbin/cupsd is not installed (Debian package cups-daemon)";
            return;
        }
        pid_t pid = fork();
        if (pid < 0) {
            error_ = "cannot fork";
            return;
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
            int out = open((dir_ + "/log/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            std::string conf = dir_ + "/cupsd.conf", filesConf = dir_ + "/cups-files.conf";
            execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = pid;
        bool exited = false;
        bool answers = cups_test::WaitUntil(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    exited = true;
                    return true;
                }
                return Connects();
            },
            30000);
        if (exited || !answers) {
            if (exited) pid_ = -1;
            Stop();
            error_ = std::string(exited ? "cupsd ended at start: " : "cupsd did not answer: ") +
                     cups_test::ReadWholeFile(dir_ + "/log/stderr") + ErrorLog();
        }
    }

    bool Connects() const {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = Socket();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    int tcpPort_ = 0;
    std::string dir_;
    std::string error_;
    pid_t pid_ = -1;
};
