// The process-wide Settings and RunState records that every part of the spooler reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/encoding_check.h"
#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"

struct Settings {
    uint8_t OutputToPrinter = 1;
    int16_t Copies = 1;
    uint8_t DuplicatesAllowed = 0;
    uint8_t DateTimeStamp = 0;
    uint8_t SaveScreen = 1;
    uint8_t PageNumbers = 0;
    uint8_t PageHeaders = 0;
    uint8_t SensorOn = 1;
    uint8_t WatchEdge = 0;
    int16_t PageLength = 63;
    int16_t PrinterCps = 160;
    int16_t PageWidth = 80;
    int16_t LeftMargin = 0;
    int16_t LineDelay = 0;  // 0 Normal, 50 Slow, 100 Slowest
    uint8_t HeaderOverride = 0;
};

inline constexpr uint8_t kPageModeUnknown = 0;
inline constexpr uint8_t kPageModeAuto = 1;
inline constexpr uint8_t kPageModeManual = 2;

struct RunState {
    int16_t QueueCount = 0;
    uint8_t WorkFileLoading = 0;
    int32_t DocumentsSkipped = 0;  // named documents not queued; the run then ends with code 2
    int32_t DocumentsLeftOut = 0;  // of them, those past the queue's capacity
    std::string
        ConfigPath;  // empty when not looked for (/DM), else directory label or "None found"
    std::string ConfigFile;  // the configuration file read, as spelt on disk; else empty
    int16_t SavedCursorRow = 1;
    int16_t SavedCursorCol = 1;
    std::array<Cell, kScreenRows * kScreenCols> ScreenSaveBuffer{};
    uint8_t DvPresent = 0;
    uint8_t CommandBarNext = 0;  // 0 primary list next, 1 secondary

    EncodingChoice DocumentEncodingChoice = EncodingChoice::Auto;  // QSPOOL_ENCODING

    // The document waiting next.
    std::string NextName;
    int64_t NextSize = 0;
    std::string NextSizeText;
    std::string NextDateText = std::string(9, ' ');

    // What the run did, for the closing summary.
    int32_t DocumentsPrinted = 0;    // every copy printed to its end
    int32_t DocumentsAborted = 0;    // key A
    int32_t DocumentsRemoved = 0;    // key N: deleted from the queue before their turn
    int64_t PagesPrinted = 0;        // pages sent to the printer by the documents finished
    uint8_t DocumentUnfinished = 0;  // a document was taken and its copies are not done
};

// The document being printed: what the queue said of it, what the scan found, and the counters
// of the copy in progress. TakeNextDocument fills it; the print engine and the windows that
// show or change it take it as an argument. The page header and the printer's sheet position
// carry over from one document to the next.
struct PrintJob {
    std::string DocumentDir;  // with its trailing "/"
    std::string DocumentName;
    std::string DocumentSizeText;
    std::string DocumentDateText = std::string(9, ' ');
    double PrintTimeEstimate = 0;

    // What the scan found.
    uint8_t PageMode = kPageModeUnknown;
    EncodingChoice DocumentEncodingChoice = EncodingChoice::Auto;  // QSPOOL_ENCODING
    TextEncoding DocumentEncoding = TextEncoding::Cp437;
    // The line count before PageSetup adds the furniture: every copy with an active header
    // starts its page estimate from it again, so later copies do not count headers twice.
    int64_t ScannedLines = 0;
    // The bytes the scan read: a copy stops there, so a document that grows while it is printed
    // (the printer's own output file, a log) cannot keep the copy going for ever.
    uint64_t ScannedBytes = 0;
    // For pages drawn on sheets: the widest line in grid columns, in each of the encodings the
    // document may turn out to have, and the most lines between two form feeds.
    int WidestSingleByte = 0;
    int WidestUtf8 = 0;
    int64_t LinesOnPage = 0;
    int64_t LongestPage = 0;

    uint8_t AbortRequested = 0;
    // Handed over while the document before it is on paper: its lines go to the printer
    // without being shown, and no line waits for the scroll rate.
    uint8_t HandedOverAhead = 0;
    uint8_t HeadersActive = 0;
    std::string PageHeaderText;
    // What PageHeaderText is written in: the encoding of the document it was typed for.
    TextEncoding PageHeaderEncoding = TextEncoding::Cp437;

    // Print engine counters.
    std::string CurrentLine;
    int64_t DocumentLines = 0;
    int64_t DocumentBytes = 0;
    int64_t BytesPrinted = 0;
    double PercentPrinted = 0;
    double TotalPages = 0;
    double PagesLeft = 0;
    int64_t PageLines = 0;
    int64_t OutputLines = 0;
    int64_t PageCounter = 0;  // pages finished in this copy
    int16_t NextPercentMark = 10;
    int16_t NextBarColumn = 21;
    char DocumentPhase = 'B';  // 'B' while the lines of a copy print, 'E' after the last
    int64_t AdjustedLines = 0;

    int64_t PagesPrinted = 0;      // pages this document sent to the printer, copies finished
    uint8_t CopyPagesCounted = 0;  // the copy in progress has added its pages to PagesPrinted
    // The last bytes sent ended with a form feed: a page break now would eject a blank sheet.
    uint8_t PrinterAtSheetTop = 0;
};

extern Settings gSettings;
extern RunState gRun;

// Every field of both records to its start value.
void SetDefaults();
