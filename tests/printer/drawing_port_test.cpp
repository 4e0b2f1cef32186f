// A drawing over a transport, and the kind table that chooses the transport.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/page_drawing.h"
#include "printer/printer_kinds.h"
#include "support/scratch_dir.h"

namespace {

// Draws each event as a bracketed word, so that the file shows what reached the drawing.
class EventDrawing : public PageDrawing {
  public:
    bool BeginDocument(const char* title, ByteSink& sink) override {
        return sink.Put(std::string("[begin ") + title + "]");
    }
    void Layout(const DocumentLayout& layout) override { encoding = layout.encoding; }
    bool Line(std::string_view line, ByteSink& sink) override {
        return sink.Put("[line " + std::string(line) + "]");
    }
    bool PageBreak(ByteSink& sink) override { return sink.Put("[page]"); }
    bool Control(std::string_view bytes, ByteSink&) override {
        controls.emplace_back(bytes);
        return true;  // left out, as a page description does
    }
    bool Bytes(std::string_view bytes, ByteSink& sink) override { return sink.Put(bytes); }
    bool EndDocument(ByteSink& sink) override { return sink.Put("[end]"); }

    TextEncoding encoding = TextEncoding::Cp437;
    std::vector<std::string> controls;
};

TEST(DrawingPort, TheDrawingGetsEveryEventAndTheTransportCarriesWhatItDrew) {
    ScratchDir dir;
    auto drawing = std::make_unique<EventDrawing>();
    EventDrawing& seen = *drawing;
    auto port = MakeDrawingPort(std::move(drawing), OpenFilePrinter((dir / "out.pdf"), ""));
    port->Open();

    port->BeginDocument("doc");
    port->SetDocumentLayout({TextEncoding::Utf8, 60, 80});
    EXPECT_TRUE(port->WriteLine("one"));
    EXPECT_TRUE(port->WritePageBreak());
    EXPECT_TRUE(port->WriteControl("\x1B\x18", 2));
    EXPECT_TRUE(port->WriteLine("two"));
    port->EndDocument();
    EXPECT_TRUE(port->Flush());
    EXPECT_TRUE(port->Close());

    EXPECT_EQ(dir.Read("out.pdf"), "[begin doc][line one][page][line two][end]");
    EXPECT_EQ(seen.controls, std::vector<std::string>{"\x1B\x18"});
    EXPECT_EQ(seen.encoding, TextEncoding::Utf8);
    // The transport's name and failure texts stand for the port.
    EXPECT_EQ(std::string(port->DeviceName()), (dir / "out.pdf"));
    EXPECT_EQ(port->RuntimeErrorCode(), 101);
}

TEST(DrawingPort, ATransportThatCannotOpenFailsTheDrawingsWritesWithItsReason) {
    ScratchDir dir;
    auto port = MakeDrawingPort(std::make_unique<EventDrawing>(),
                                OpenFilePrinter((dir / "missing/out.pdf"), ""));
    port->Open();
    EXPECT_NE(port->OpenFailure().find("No such file or directory"), std::string::npos);
    EXPECT_FALSE(port->WriteLine("one"));
    // A document whose start could not be sent fails the flush after it.
    port->BeginDocument("doc");
    EXPECT_FALSE(port->Flush());
}

// QSPOOL_LPT1's value and the kind that opens it: the first in the table that names it.
TEST(PrinterKindTable, EachValueIsOpenedByItsKind) {
    ScratchDir dir;
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"cups:office", 0},  {"cups:", 0},     {"|lpr -P office", 1}, {"/dev/null", 2},
        {"out.prn", 3},      {"", 3},          {"/tmp", 3},           {"|", 1},
        {"office|cups:", 3}, {(dir / "x"), 3},
    };
    auto kinds = PrinterKinds();
    for (const auto& [value, expected] : cases) {
        std::size_t chosen = kinds.size();
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (kinds[i].names(value)) {
                chosen = i;
                break;
            }
        }
        EXPECT_EQ(chosen, expected) << value;
    }
}

}  // namespace
