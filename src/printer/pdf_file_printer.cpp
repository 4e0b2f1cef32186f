// pdf:PATH: the run's pages as one PDF file, written to a temporary file beside PATH and put in
// its place when the run ends, so that PATH is never a PDF cut short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "printer/gathering.h"
#include "printer/pdf_drawing.h"
#include "printer/printer_kinds.h"

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

class PdfFilePrinter : public PrinterPort {
  public:
    PdfFilePrinter(std::string path, SheetChoice choice, std::string error)
        : path_(std::move(path)), choice_(std::move(choice)), error_(std::move(error)) {}
    ~PdfFilePrinter() override { Discard(); }

    void Open() override {
        if (fd_ >= 0 || !error_.empty()) return;
        // Hidden beside PATH, so that the rename stays on one file system.
        std::size_t slash = path_.rfind('/');
        std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
        std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
        temp_ = dir + "." + base + ".XXXXXX";
        fd_ = mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            openErrno_ = errno;
            temp_.clear();
            return;
        }
        // mkostemp makes it the user's alone; the finished file gets what a new file gets.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    void RetryOpen() override { Open(); }
    // A PDF is only sound once finished in order: a terminating signal ends the run from the
    // main flow (EndsInOrder), which finishes it; nothing is written from the handler.
    void FlushFromSignal() override {}
    std::string OpenFailure() const override {
        if (!error_.empty()) return error_;
        if (fd_ >= 0 || openErrno_ == 0) return {};
        return std::string(std::strerror(openErrno_)) + " (" + path_ + ")";
    }
    uint8_t Status() override {
        return error_.empty() && openErrno_ == 0 && !failed_ ? kPrinterReadyStatus : 8;
    }
    bool Write(const char* data, std::size_t n) override {
        if (fd_ < 0 || failed_) return false;
        pending_.append(data, n);
        return pending_.size() < kChunkBytes || Flush();
    }
    bool Flush() override {
        if (pending_.empty()) return !failed_;
        if (fd_ < 0 || failed_ || !WriteAll(fd_, pending_.data(), pending_.size())) {
            failed_ = true;
        }
        pending_.clear();
        return !failed_;
    }
    int RuntimeErrorCode() const override { return 101; }
    const char* FailureReason() const override {
        return error_.empty() ? "Disk write error" : error_.c_str();
    }
    const char* DeviceName() const override { return path_.c_str(); }
    bool FileIdentity(uint64_t& device, uint64_t& inode) const override {
        struct stat st;
        if (fd_ >= 0 ? fstat(fd_, &st) != 0 : stat(path_.c_str(), &st) != 0) return false;
        device = static_cast<uint64_t>(st.st_dev);
        inode = static_cast<uint64_t>(st.st_ino);
        return true;
    }
    bool CarriesDrawnPages(PdfPageOptions& options) override {
        SheetSize sheet = LocalePaperSheet();
        if (!choice_.media.empty()) SheetSizeByName(choice_.media, sheet);
        options.sheet = sheet;
        options.landscape = choice_.landscape;
        if (!choice_.font.empty()) options.fontFamily = choice_.font;
        return true;
    }
    bool EndsInOrder() const override { return true; }
    // The PDF is whole once the drawing has finished it: it takes PATH's place.
    bool Close() override {
        if (fd_ < 0) return !failed_ && error_.empty();
        bool ok = Flush() && fsync(fd_) == 0;
        ok = close(fd_) == 0 && ok;
        fd_ = -1;
        if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) {
            temp_.clear();
            return true;
        }
        failed_ = true;
        Discard();
        return false;
    }

  private:
    // A PDF that could not be finished is no use to anyone.
    void Discard() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (!temp_.empty()) unlink(temp_.c_str());
        temp_.clear();
    }

    std::string path_;
    SheetChoice choice_;
    std::string error_;  // a name that does not parse
    std::string temp_;
    std::string pending_;
    int fd_ = -1;
    int openErrno_ = 0;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> OpenPdfFilePrinter(std::string_view spec) {
    SheetChoice choice;
    std::string error;
    std::size_t question = spec.find('?');
    std::string path(spec.substr(0, question));
    std::string_view options =
        question == std::string_view::npos ? std::string_view() : spec.substr(question + 1);
    while (!options.empty() && error.empty()) {
        std::size_t amp = options.find('&');
        std::string_view option = options.substr(0, amp);
        options = amp == std::string_view::npos ? std::string_view() : options.substr(amp + 1);
        SheetOptionResult result = ParseSheetOption(option, choice, error);
        SheetSize sheet;
        if (result == SheetOptionResult::NotSheetOption) {
            error = "Unknown option \"" + std::string(option) +
                    "\" (media=, orientation=landscape or font=)";
        } else if (result == SheetOptionResult::Taken && option.starts_with("media=") &&
                   !SheetSizeByName(choice.media, sheet)) {
            error = "Unknown paper size \"" + choice.media + "\" (a4, letter, legal or a5)";
        }
    }
    if (path.empty() && error.empty()) error = "pdf: needs a file name (pdf:PATH)";
    auto transport = std::make_unique<PdfFilePrinter>(path, std::move(choice), std::move(error));
    return MakeDrawingPort(MakePdfDrawing(true), std::move(transport));
}
