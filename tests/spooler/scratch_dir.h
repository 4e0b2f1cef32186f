// A temporary directory for file tests, made the current directory while the test runs.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// Each instance makes a new directory under /tmp and makes it the current directory until it is
// destroyed.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
        // rather than a literal.
        char pattern[] = "/tmp/qs_scratch_XXXXXX";
        path_ = mkdtemp(pattern);
        char cwd[PATH_MAX];
        // The old directory is kept only when getcwd succeeds; otherwise the destructor leaves the
        // current directory as it is.
        if (getcwd(cwd, sizeof cwd) != nullptr) oldCwd_ = cwd;
        Enter(path_);
    }
    ~ScratchDir() {
        // Going back first keeps the process from sitting in the directory it then deletes; the
        // error_code keeps remove_all from throwing out of a destructor.
        if (!oldCwd_.empty()) Enter(oldCwd_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the same directory a second time.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Relative names are taken from the scratch directory; missing directories are made.
    std::string Write(std::string_view name, std::string_view bytes) const {
        // An absolute name replaces the scratch path here, so Write("/x/y", ...) writes /x/y.
        std::filesystem::path file = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    std::string MakeDir(std::string_view name) const {
        std::filesystem::path dir = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(dir);
        return dir.string();
    }
    static void Enter(const std::string& dir) {
        // Aborting stops a test from going on in the wrong directory.
        if (chdir(dir.c_str()) != 0) std::abort();
    }

  private:
    std::string path_;
    std::string oldCwd_;
};
