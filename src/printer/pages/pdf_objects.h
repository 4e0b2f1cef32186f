// A PDF file written front to back: numbered objects, compressed streams, and at the end the
// cross-reference table. An object can be numbered before it is written (a page names its
// parent, written last), so pages stream out as they are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printer/pdf_pages.h"

struct PdfDeflater;
struct PdfDeflaterDeleter {
    void operator()(PdfDeflater* deflater) const;
};

struct PdfObjectWriter {
    PdfByteSink sink;
    std::string pending;            // bytes not yet handed to the sink
    uint64_t written = 0;           // bytes of the file so far, pending included
    std::vector<uint64_t> offsets;  // where object N starts, at N - 1; 0 until written
    bool failed = false;            // the sink refused bytes: the rest is dropped
    std::unique_ptr<PdfDeflater, PdfDeflaterDeleter> deflater;
    std::string compressed;  // a stream's bytes after deflate, kept between streams
};

// Writes the header. The sink takes the file in pieces of 64 KB or more, as they fill.
void StartPdfFile(PdfObjectWriter& writer, PdfByteSink sink);
int ReservePdfObject(PdfObjectWriter& writer);
void BeginPdfObject(PdfObjectWriter& writer, int id);
void EndPdfObject(PdfObjectWriter& writer);
void AppendPdf(PdfObjectWriter& writer, std::string_view bytes);
// An object that is a stream: `dictionary` holds its entries but /Length and /Filter.
void WritePdfStream(PdfObjectWriter& writer, int id, std::string_view dictionary,
                    std::string_view data, bool compress = true);
// The cross-reference table and trailer, then every pending byte to the sink.
void FinishPdfFile(PdfObjectWriter& writer, int catalogId, int infoId);

// "12 0 R"
std::string PdfReference(int id);
// A number with at most three decimals, as PDF operators take it.
void AppendPdfNumber(std::string& out, double value);
// A text string (metadata, outline titles): UTF-16BE in hex with its byte-order mark.
std::string PdfTextString(std::string_view utf8);
// A name such as a font's, with the characters PDF names cannot hold written as #xx.
std::string PdfName(std::string_view name);
