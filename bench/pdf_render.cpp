// Draws a text file as PDF pages the way qspool's PDF printer does, for bench/bench.py: one
// scan for the widest line, then every line drawn, a page every --page-lines lines or at a form
// feed. Usage: pdf_render IN.txt OUT.pdf [--page-lines N] [--font FAMILY]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer/pdf_pages.h"

// Exit status 2 for a usage error, 1 when a file cannot be opened or the PDF cannot be written, 0
// otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_render IN.txt OUT.pdf [--page-lines N] [--font FAMILY]\n");
        return 2;
    }
    int pageLines = 60;
    PdfPageOptions options;
    // Options are read as name-value pairs from the fourth parameter on: a last name without a
    // value is ignored, an unknown name skips its value, and atoi makes a non-number 0.
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--page-lines") == 0) pageLines = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--font") == 0) options.fontFamily = argv[i + 1];
    }
    FILE* in = std::fopen(argv[1], "rb");
    FILE* out = std::fopen(argv[2], "wb");
    if (in == nullptr || out == nullptr) {
        std::perror(in == nullptr ? argv[1] : argv[2]);
        return 1;
    }
    char* line = nullptr;
    std::size_t capacity = 0;
    int widest = 0;
    // First pass: only the widest line is measured, with its CR and LF bytes removed; getline
    // returns -1 at the end, which stops the loop.
    for (ssize_t n; (n = getline(&line, &capacity, in)) > 0;) {
        std::string_view text(line, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        widest = std::max(widest, PdfLineColumns(text));
    }
    // The second pass reads the same file again from the start, reusing the line buffer getline
    // grew.
    std::rewind(in);

    PdfPages pages;
    options.title = argv[1];
    options.creator = "pdf_render";
    // Each piece of PDF output goes straight to OUT; a short write makes the writer answer false.
    if (!OpenPdfPages(pages, options, [out](std::string_view bytes) {
            return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        })) {
        std::fprintf(stderr, "pdf_render: %s\n", pages.error.c_str());
        return 1;
    }
    // The widest line and the page length are known before the first line is drawn.
    BeginPdfDocument(pages, argv[1], pageLines, widest);
    int onPage = 0;
    for (ssize_t n; (n = getline(&line, &capacity, in)) > 0;) {
        std::string_view text(line, static_cast<std::size_t>(n));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        bool formFeed = !text.empty() && text.front() == '\f';
        if (formFeed) text.remove_prefix(1);
        // A form feed starts a page only when the current one has lines, so a leading form feed
        // makes no empty page; with 60 lines a page, the 61st line ends page one first.
        if ((formFeed && onPage > 0) || onPage == pageLines) {
            EndPdfPage(pages);
            onPage = 0;
        }
        AddPdfLine(pages, text);
        ++onPage;
    }
    // fclose runs only when ClosePdfPages succeeds, as && stops at the first false.
    bool ok = ClosePdfPages(pages) && std::fclose(out) == 0;
    if (!ok) std::fprintf(stderr, "pdf_render: %s: %s\n", argv[2], pages.error.c_str());
    std::free(line);
    std::fclose(in);
    return ok ? 0 : 1;
}
