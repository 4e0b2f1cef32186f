// The print engine's lines, page breaks and documents drawn as PDF pages: a line in the
// document's encoding becomes UTF-8, a form feed inside it ends the sheet.
#include "printer/pdf_drawing.h"

#include <algorithm>
#include <vector>

#include "platform/kit/unicode.h"

namespace {

class PdfDrawing : public PageDrawing {
  public:
    explicit PdfDrawing(bool onePerRun) : onePerRun_(onePerRun) {}

    void Sheet(const PdfPageOptions& options) override {
        if (!open_) options_ = options;
    }

    bool BeginDocument(const char* title, ByteSink& sink) override {
        sink_ = &sink;
        title_ = title != nullptr ? title : "";
        begun_ = false;
        if (open_) return !failed_;
        PdfPageOptions options = options_;
        if (options.title.empty()) options.title = title_;
        if (options.creator.empty()) options.creator = "qspool";
        open_ = true;
        linesOnPage_ = 0;
        std::string why;
        renderer_ = LoadPdfPagesModule(why);
        if (renderer_ == nullptr ||
            !renderer_->open(pages_, options, [this](std::string_view bytes) {
                if (!failed_ && !sink_->Put(bytes)) failed_ = true;
                return !failed_;
            })) {
            detail_ = ": the pages cannot be drawn: " + (renderer_ ? pages_.error : why);
            failed_ = true;
        }
        return !failed_;
    }

    void Layout(const DocumentLayout& layout) override {
        encoding_ = layout.encoding;
        // Copies share their document's font size.
        if (begun_) return;
        begun_ = true;
        if (renderer_ != nullptr) {
            renderer_->beginDocument(pages_, title_, std::max(layout.pageRows, 1),
                                     std::max(layout.widestColumns, 1));
        }
    }

    bool Line(std::string_view line, ByteSink& sink) override {
        sink_ = &sink;
        // A form feed ends the sheet: text before it stays on this one, text after it starts
        // the next; the empty rest after a closing form feed is no line of its own.
        bool afterFormFeed = false;
        for (;;) {
            std::size_t formFeed = line.find('\f');
            std::string_view part = line.substr(0, formFeed);
            if (formFeed == std::string_view::npos) {
                if (!part.empty() || !afterFormFeed) AddLine(part);
                break;
            }
            if (!part.empty()) AddLine(part);
            EndSheet();
            afterFormFeed = true;
            line.remove_prefix(formFeed + 1);
        }
        return !failed_;
    }

    bool PageBreak(ByteSink& sink) override {
        sink_ = &sink;
        EndSheet();
        return !failed_;
    }

    // Printer commands (cancel the printer's buffer) mean nothing on a sheet.
    bool Control(std::string_view, ByteSink&) override { return !failed_; }

    // Bytes outside lines: only a form feed (the end of an aborted copy) means anything here.
    bool Bytes(std::string_view bytes, ByteSink& sink) override {
        sink_ = &sink;
        for (char c : bytes) {
            if (c == '\f') EndSheet();
        }
        return !failed_;
    }

    bool EndDocument(ByteSink& sink) override {
        sink_ = &sink;
        if (!open_) return !failed_;
        if (linesOnPage_ > 0) EndSheet();
        if (renderer_ != nullptr) {
            const MissingCharacters& missing = renderer_->missing(pages_);
            if (missing.count > 0) notes_.push_back(title_ + ": " + MissingCharactersText(missing));
        }
        if (!onePerRun_) Close();
        return !failed_;
    }

    bool Finish(ByteSink& sink) override {
        sink_ = &sink;
        if (open_) Close();
        return !failed_;
    }

    std::string FailureDetail() const override { return detail_; }

    void TakeNotes(std::vector<std::string>& notes) override {
        notes.insert(notes.end(), notes_.begin(), notes_.end());
        notes_.clear();
    }

  private:
    void AddLine(std::string_view line) {
        if (!begun_) Layout({encoding_, 0, 0, 66, 80});
        if (SingleByteEncoding(encoding_)) {
            // Control bytes stay as they are: the renderer overstrikes at a backspace.
            utf8_.clear();
            const char32_t* table = ByteCharacters(encoding_);
            for (char c : line) {
                auto b = static_cast<uint8_t>(c);
                if (b < 0x80) {
                    utf8_ += c;
                } else {
                    AppendUtf8(utf8_, table[b]);
                }
            }
            line = utf8_;
        }
        if (renderer_ != nullptr) renderer_->addLine(pages_, line);
        ++linesOnPage_;
    }

    // One sheet, blank when nothing came since the last: a form feed ejects a sheet however
    // little it holds, and the print engine counts it.
    void EndSheet() {
        if (!open_) return;
        if (!begun_) Layout({encoding_, 0, 0, 66, 80});
        if (renderer_ != nullptr) renderer_->endPage(pages_);
        linesOnPage_ = 0;
    }

    void Close() {
        open_ = false;
        if (renderer_ != nullptr && !renderer_->close(pages_)) failed_ = true;
    }

    bool onePerRun_;
    PdfPageOptions options_;
    const PdfPagesModule* renderer_ = nullptr;
    PdfPages pages_;
    ByteSink* sink_ = nullptr;
    bool open_ = false;
    bool begun_ = false;
    bool failed_ = false;
    std::string title_;
    TextEncoding encoding_ = TextEncoding::Cp437;
    long linesOnPage_ = 0;
    std::string utf8_;
    std::vector<std::string> notes_;
    std::string detail_;  // why the PDF could not be begun
};

}  // namespace

SheetOptionResult ParseSheetOption(std::string_view option, SheetChoice& choice,
                                   std::string& error) {
    std::size_t equals = option.find('=');
    if (equals == std::string_view::npos) return SheetOptionResult::NotSheetOption;
    std::string_view name = option.substr(0, equals), value = option.substr(equals + 1);
    if (name == "media") {
        if (value.empty()) {
            error = "media= needs a paper size (a4, letter, legal or a5)";
            return SheetOptionResult::BadValue;
        }
        choice.media = std::string(value);
        return SheetOptionResult::Taken;
    }
    if (name == "orientation") {
        if (value != "landscape" && value != "portrait") {
            error = "Unknown orientation \"" + std::string(value) + "\" (landscape or portrait)";
            return SheetOptionResult::BadValue;
        }
        choice.landscape = value == "landscape";
        return SheetOptionResult::Taken;
    }
    if (name == "font") {
        if (value.empty()) {
            error = "font= needs a font family";
            return SheetOptionResult::BadValue;
        }
        choice.font = std::string(value);
        return SheetOptionResult::Taken;
    }
    return SheetOptionResult::NotSheetOption;
}

std::unique_ptr<PageDrawing> MakePdfDrawing(bool onePerRun) {
    return std::make_unique<PdfDrawing>(onePerRun);
}
