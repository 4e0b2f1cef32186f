// The ways out of the program, signals, console-stage input and output, and the waits.
#include "platform/session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/kit/kit.h"
#include "platform/waits.h"
#include "support/scratch_dir.h"

namespace {

// Points a standard descriptor at one end of a pipe for the lifetime of the object.
class RedirectedFd {
  public:
    RedirectedFd(int target, bool asInput) : target_(target) {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        saved_ = dup(target);
        dup2(asInput ? ends[0] : ends[1], target);
        close(asInput ? ends[0] : ends[1]);
        other_ = asInput ? ends[1] : ends[0];
    }
    ~RedirectedFd() {
        dup2(saved_, target_);
        close(saved_);
        if (other_ >= 0) close(other_);
    }
    void Feed(std::string_view bytes) {
        ASSERT_EQ(write(other_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void EndInput() {
        close(other_);
        other_ = -1;
    }
    std::string Drain() {
        std::string out;
        char buffer[256];
        int flags = fcntl(other_, F_GETFL);
        fcntl(other_, F_SETFL, flags | O_NONBLOCK);
        ssize_t got;
        while ((got = read(other_, buffer, sizeof buffer)) > 0) out.append(buffer, got);
        fcntl(other_, F_SETFL, flags);
        return out;
    }

  private:
    int target_;
    int saved_;
    int other_;
};

}  // namespace

TEST(Console, KeysFromPipedInputAndPromptFlushedFirst) {
    RedirectedFd out(STDOUT_FILENO, false);
    RedirectedFd in(STDIN_FILENO, true);
    in.Feed("xy");
    in.EndInput();

    StdoutWrite("Press a key");
    StdoutWriteLine(" ...");
    EXPECT_EQ(ConsoleReadKey(), 'x');
    EXPECT_EQ(out.Drain(), "Press a key ...\n");  // shown before the wait, not after
    EXPECT_EQ(ConsoleReadKey(), 'y');
    EXPECT_EQ(ConsoleReadKey(), 13);  // end of input ends the wait like Enter
    EXPECT_EQ(ConsoleReadKey(), 13);
}

TEST(WaysOut, RuntimeErrorIsOneLineAndItsExitCode) {
    EXPECT_EXIT(RuntimeError(101, "Disk write error (LPT1.PRN)"), ::testing::ExitedWithCode(101),
                "^Runtime error 101: Disk write error \\(LPT1.PRN\\)\n$");
    // A reason too long for the line is cut, and the line still ends.
    EXPECT_EXIT(RuntimeError(160, std::string(2000, 'r')), ::testing::ExitedWithCode(160),
                "^Runtime error 160: r+\n$");
}

TEST(WaysOut, HeapExhaustion) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reports a failed allocation itself";
#else
    EXPECT_EXIT(
        {
            StartSession();
            std::vector<char*> blocks;
            for (;;) blocks.push_back(new char[std::size_t{1} << 40]);
        },
        ::testing::ExitedWithCode(203), "^Runtime error 203: Heap overflow error\n$");
#endif
}

// An area above the session (the printer) is reached only through its hooks: the last output
// is finished before the terminal is restored, refused output turns a clean end into 160 (and
// leaves a failing code alone), and a run-time error sends what was held before its line.
TEST(WaysOut, ExitHooksRunOnEachWayOut) {
    auto withHooks = [](bool (*confirm)()) {
        ExitHooks hooks;
        hooks.finish = [] { WriteStderr("finish\n", 7); };
        hooks.confirm = confirm;
        hooks.flushQuietly = [] { WriteStderr("flushed\n", 8); };
        AddExitHooks(hooks);
    };
    auto refused = [] {
        WriteStderr("confirm\n", 8);
        return false;
    };
    EXPECT_EXIT(
        {
            withHooks(refused);
            ExitProgram(0);
        },
        ::testing::ExitedWithCode(160), "^finish\nconfirm\n$");
    EXPECT_EXIT(
        {
            withHooks(refused);
            ExitProgram(3);
        },
        ::testing::ExitedWithCode(3), "^finish\nconfirm\n$");
    EXPECT_EXIT(
        {
            withHooks([] { return true; });
            ExitProgram(0);
        },
        ::testing::ExitedWithCode(0), "^finish\n$");
    EXPECT_EXIT(
        {
            withHooks(refused);
            RuntimeError(101, "Disk write error (x)");
        },
        ::testing::ExitedWithCode(101), "^flushed\nRuntime error 101: Disk write error \\(x\\)\n$");
}

TEST(WaysOut, TerminationSignalsEndWithTheirExitCode) {
    EXPECT_EXIT(
        {
            StartSession();
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            StartSession();
            raise(SIGHUP);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "");
}

TEST(WaysOut, BreakIgnoredUntilRestored) {
    for (int sig : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        EXPECT_EXIT(
            {
                const rlimit noCore = {};  // SIGQUIT's default action leaves no core behind
                setrlimit(RLIMIT_CORE, &noCore);
                DisableBreak();
                raise(SIGINT);
                raise(SIGQUIT);
                RestoreBreak();
                raise(sig);
            },
            ::testing::KilledBySignal(sig), "");
    }
}

TEST(WaysOut, KitFatalErrorShowsItsMessageAndEndsWithZero) {
    EXPECT_EXIT(
        {
            StartSession();
            SetDisplayAdapter(nullptr);  // grid only: no terminal in a unit test
            ResetKit();
            InitWindowing(7, 1);
            for (int i = 0; i < 1000; ++i) OpenWindow(5, 5, 5, 20, 7, 7, 2, 6);
        },
        ::testing::ExitedWithCode(0), "Too many windows open");
}
