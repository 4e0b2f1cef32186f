// Drawing apart from transport: how a document's pages become the bytes a printer takes (a page
// description such as PDF), sent through any port that carries bytes (a file, a device, a
// command's pipe, a CUPS job stream).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "printer/printer_interface.h"

// Where a drawing's bytes go; false when they could not be sent.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual bool Put(std::string_view bytes) = 0;
};

// The events of a document as the print engine sends them. Each returns false when the sink
// refused bytes (the print engine then ends the program with the transport's run-time error).
class PageDrawing {
  public:
    virtual ~PageDrawing() = default;
    // A document begins: its title; its layout (encoding, page length, widest line) follows
    // with Layout before its first line.
    virtual bool BeginDocument(const char* title, ByteSink& sink) = 0;
    virtual void Layout(const DocumentLayout& layout) = 0;
    // One line, without its line end, in the layout's encoding.
    virtual bool Line(std::string_view line, ByteSink& sink) = 0;
    // A form feed: the next line starts a new page.
    virtual bool PageBreak(ByteSink& sink) = 0;
    // Bytes that steer a printer (ESC CAN, CAN FF), which a page description leaves out.
    virtual bool Control(std::string_view bytes, ByteSink& sink) = 0;
    // Bytes outside the lines (what the print engine writes without a line end).
    virtual bool Bytes(std::string_view bytes, ByteSink& sink) = 0;
    virtual bool EndDocument(ByteSink& sink) = 0;
    // Before BeginDocument: the sheet the transport knows (its media, margins, orientation).
    virtual void Sheet(const PdfPageOptions& /*options*/) {}
    // The port closes: what spans documents is finished.
    virtual bool Finish(ByteSink& /*sink*/) { return true; }
    // Lines for the end of the run.
    virtual void TakeNotes(std::vector<std::string>& /*notes*/) {}
    // Why the drawing failed, for the end of the failure's line (": ..."); empty when it did
    // not or the transport knows.
    virtual std::string FailureDetail() const { return {}; }
};

// A port that draws with `drawing` and sends the result through `transport`, which keeps
// everything else: status, lock, flush, failure texts, close and the end-of-run job follow-up.
std::unique_ptr<PrinterPort> MakeDrawingPort(std::unique_ptr<PageDrawing> drawing,
                                             std::unique_ptr<PrinterPort> transport);
