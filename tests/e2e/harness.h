// End-to-end harness: runs the real programs, as plain console processes or in a pseudo-terminal
// (80 x 25 unless resized) whose output is read back through libvterm.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

// The end-to-end tests' temporary directories are the unit tests' scratch directories.
using TempDir = ScratchDir;

struct RunOptions {
    std::vector<std::string> args;
    // Added to a small clean environment (PATH, HOME, TERM=xterm-256color, LANG=C.UTF-8,
    // XDG_CONFIG_HOME where no configuration lies).
    std::map<std::string, std::string> env;
    // Replaces the whole environment when set (for qscheck).
    bool exactEnv = false;
    std::string cwd;    // default: the current directory
    std::string input;  // standard input of a console run (then end of input)
    // Console runs: standard error apart (ConsoleResult::errors), not interleaved.
    bool separateErrors = false;
    // Terminal sessions: standard input is a pipe holding these bytes (at most 64 KiB, then end
    // of input), or else the named file; keys are still typed on the terminal.
    std::optional<std::string> stdinPipe;
    std::string stdinFile;
    std::string stderrFile;  // terminal sessions: standard error into this file
    // Console runs: `signal` is sent to the program once, as soon as `signalWhen` holds, asked
    // with what the program has written so far whenever it writes and every 50 ms.
    std::function<bool(const std::string& output, const std::string& errors)> signalWhen;
    int signal = 0;
};

struct ConsoleResult {
    std::string output;  // standard output and standard error, interleaved
    std::string errors;  // standard error, with RunOptions::separateErrors (output is then stdout)
    int exitCode = -1;   // 128 + signal when killed by a signal
};

// Runs with pipes (no terminal) to the end, at most timeoutMs.
ConsoleResult RunConsoleProgram(const std::string& program, const RunOptions& options,
                                int timeoutMs = 20000);

enum class Key { F1, Up, Down, Left, Right, PgUp, PgDn, Home, End, Esc, Enter, Backspace };

class TerminalSession {
  public:
    TerminalSession(const std::string& program, const RunOptions& options);
    ~TerminalSession();  // kills the program if it still runs
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void SendText(std::string_view text);  // as typed (UTF-8)
    void SendKey(Key key);

    // Pump the program's output into the screen until the condition holds; false on timeout.
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);
    bool WaitForText(std::string_view utf8, int timeoutMs = 10000);  // anywhere on screen
    bool WaitForExit(int timeoutMs = 15000);
    int ExitCode() const;  // after WaitForExit; 128 + signal when killed by one

    // 1-based rows and columns, as the user sees them.
    std::string RowText(int row) const;  // UTF-8, trailing blanks kept (the terminal's width)
    std::string ScreenText() const;      // all rows joined with "\n"
    char32_t CellChar(int row, int col) const;  // a blank for the right half of a wide one
    bool WideRightHalf(int row, int col) const;
    // The cell's colours as a PC attribute: background 0-7 << 4 | foreground 0-15,
    // + 128 when blinking.
    int CellAttr(int row, int col) const;
    int CursorRow() const;
    int CursorCol() const;
    bool CursorVisible() const;
    bool AltScreenActive() const;
    const std::string& RawOutput() const;  // every byte the program wrote

    void Signal(int sig);
    int pid() const { return pid_; }

    // Resizes the terminal as a user would drag its window; the program gets SIGWINCH.
    void Resize(int rows, int cols);
    // The terminal claims a size that the screen read back here keeps its own size for (for
    // absurd sizes); the program gets SIGWINCH.
    void ClaimSize(int rows, int cols);
    int Rows() const;
    // The terminal is in its ordinary line modes: echo, line editing, signal keys, CR read as LF.
    bool LineModesOn() const;

  private:
    struct Impl;
    Impl* impl_;
    int pid_ = -1;
};

// Bytes from a list of values 0-255, for files written byte by byte.
std::string Bytes(std::initializer_list<int> values);

// The fields of a QSCONFIG.CFG, in the file's order, with the built-in values.
struct TestConfig {
    int sensor = 1;
    int duplicates = 0;
    int saveScreen = 1;
    int pageLength = 63;
    int printerCps = 160;
    int pageNumbers = 0;
    int pageHeaders = 0;
    int dateTime = 0;
    int watchEdge = 0;
    int leftMargin = 0;
    int pageWidth = 80;
};
// The 15-byte record: flags one byte, numbers 16-bit least significant byte first. Written
// here independently of the program's own encoder, so that the tests check it.
std::string ConfigRecordBytes(const TestConfig& config);

// For failure messages: the whole screen with row numbers.
std::string DescribeScreen(const TerminalSession& session);
