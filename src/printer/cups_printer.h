// A CUPS queue standing for LPT1: each document is one job, sent as text laid out page for page
// or as raw bytes; the status byte is asked live; each job is followed until it is taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/pdf_drawing.h"
#include "printer/printer_interface.h"

// IPP printer-state values.
inline constexpr int kIppPrinterIdle = 3;
inline constexpr int kIppPrinterProcessing = 4;
inline constexpr int kIppPrinterStopped = 5;

// What the server says about a queue; `reachable` is false when it could not be asked.
struct CupsQueueState {
    bool reachable = false;
    int printerState = kIppPrinterIdle;
    bool acceptingJobs = true;
    std::vector<std::string> reasons;  // printer-state-reasons keywords
};

// The BIOS status byte for a queue: 144 when it takes and prints jobs; out of paper (32) for
// media-empty or media-needed; not selected (16 clear) for a stopped or rejecting queue or an
// offline printer; I/O error (8) for a printer fault, and 8 alone when the server is unreachable.
uint8_t CupsStatusByte(const CupsQueueState& state);

// How documents go to the queue: text for the queue's text filter, raw bytes, or whichever the
// queue takes (pages drawn as PDF unless it is a raw queue; text or raw bytes on a queue that
// takes no PDF).
enum class CupsFormat { Auto, Text, Raw };

struct CupsDestination {
    std::string queue;  // empty for the default destination
    CupsFormat format = CupsFormat::Auto;
    SheetChoice sheet;  // for drawn pages
    std::string host;   // a server of its own (cups://HOST[:PORT]/QUEUE); empty: the usual one
    int port = 0;       // 0: the usual IPP port
};

// "QUEUE" or "//HOST[:PORT]/QUEUE", each with "?OPTION&..." if wanted: format=text|raw|auto,
// media=NAME, orientation=landscape, font=FAMILY; false with the reason for anything else.
bool ParseCupsDestination(std::string_view spec, CupsDestination& destination, std::string& error);

// A media size and its margins, in hundredths of a millimetre, as CUPS gives them.
struct CupsMedia {
    std::string name;
    int width = 0;
    int length = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The options of a text job that make one page of the document one sheet: the media and its
// margins in points, no wrapping, and lines and characters per inch so that the page length
// plus two lines and the widest line fit the printable area.
std::vector<std::pair<std::string, std::string>> TextJobOptions(const CupsMedia& media,
                                                                const DocumentLayout& layout);

// The bytes of a text job as they are written: UTF-8 (code page 437 converted), and a CR LF
// straight after a form feed held back until more follows, since at the end of the job it would
// make a blank sheet.
struct TextJobStream {
    TextEncoding encoding = TextEncoding::Cp437;
    bool afterFormFeed = false;
    std::string heldLineEnd;
};
void AppendTextJobBytes(TextJobStream& stream, std::string_view bytes, std::string& out);

// "HOST:PORT" of a server that is not the local one (a socket, or localhost on the usual port),
// for naming it to the user; empty for the local one.
std::string RemoteServerName(std::string_view host, int port, int defaultPort);

// `destination` as ParseCupsDestination takes it. The port connects to the server it names or
// else to the one of the usual client settings (CUPS_SERVER, client.conf). Never null; the caller
// owns it. A queue that cannot be reached, or a destination that does not parse, reads 8, and
// writing to it fails with the reason.
PrinterPort* OpenCupsPrinter(std::string_view destination);

// The sheet of drawn pages on a queue's media: its size, its margins (18 pt where it has none),
// and the destination's orientation and font.
PdfPageOptions CupsSheetOptions(const CupsMedia& media, const SheetChoice& choice);
