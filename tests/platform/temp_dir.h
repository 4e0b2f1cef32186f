// A scratch directory for the platform tests, removed with everything in it afterwards.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// Each instance owns one directory with a unique name under /tmp. Copying is deleted so that only
// one destructor removes the directory and everything in it.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp fills in the six X's in place, so the pattern must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/qs-platform-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    void Write(std::string_view name, std::string_view bytes) const {
        // A name may include subdirectories, and their parents are made first. For example,
        // Write("a/b/DOC.TXT", ...) creates a/b before the file is opened.
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        std::ofstream out(*this / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(std::string_view name) const {
        std::ifstream in(*this / name, std::ios::binary);
        // The whole file is read as raw bytes. A missing file yields an empty string, because the
        // stream fails before the first read.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

  private:
    std::string path_;
};

// Runs the test body inside a directory and goes back afterwards.
class WorkingDirectory {
  public:
    // The old directory is recorded before the change, so the destructor can go back to it even
    // when the body throws.
    explicit WorkingDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~WorkingDirectory() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};
