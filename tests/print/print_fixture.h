// Shared set-up of the print engine and main screen tests: fakes, the drawn main screen and
// documents written to a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"
#include "print/print_loop.h"
#include "print/printer_output.h"
#include "queue/document_queue.h"
#include "screen/main_screen.h"
#include "settings/settings.h"
#include "spooler/command_keys.h"
#include "spooler/program_flow.h"
#include "support/fakes.h"
#include "support/scratch_dir.h"

inline std::vector<std::string> SplitOn(const std::string& bytes, std::string_view separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find(separator, start)) != std::string::npos;) {
        parts.push_back(bytes.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(bytes.substr(start));
    return parts;
}

// Pages as the printer receives them: split at each form feed; every page's lines end in CR LF.
inline std::vector<std::vector<std::string>> PrintedPages(const std::string& bytes) {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& page : SplitOn(bytes, "\f\r\n")) {
        std::vector<std::string> lines = SplitOn(page, "\r\n");
        lines.pop_back();  // what follows the last CR LF
        pages.push_back(lines);
    }
    return pages;
}

inline std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Reports no key, but keeps what the screen showed each time the print loop polled: the
// loop polls once per line, before the line is handled.
class ScreenWatcher : public KeySource {
  public:
    // Each poll's screen, rows 1 to 25 as code-page-437 text.
    std::vector<std::vector<std::string>> screens;
    bool KeyWaiting() override {
        std::vector<std::string> rows;
        for (int row = 1; row <= kScreenRows; ++row) rows.push_back(ScreenText(row, 1, 80));
        screens.push_back(rows);
        return false;
    }
    std::string Text(std::size_t poll, int row, int col, int len) const {
        return screens.at(poll).at(row - 1).substr(col - 1, len);
    }
    uint8_t ReadCode() override { return 27; }
};

class PrintFixture : public ::testing::Test {
  protected:
    FakePlatform fake;
    ScratchDir scratch;
    const std::string& dir = scratch.path();
    PrintJob job;

    PrintFixture() {
        SetDefaults();
        InitQueue();
        InitPrinterSensor();
        ResetPrintCounters(job);
        InitWindowing(7, 1);
        SetWindowStyle(kStylePlain);
        DrawMainScreen();
        ShowRunStatus();
    }

    void UseDocument(std::string_view name, std::string_view bytes) {
        scratch.Write(name, bytes);
        job.DocumentDir = dir + "/";
        job.DocumentName = name;
    }

    // The main loop's share for one document: scan, then the copy loop.
    void PrintDocument() { PrintQueuedDocument(job); }
};
