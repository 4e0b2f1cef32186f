// A drawing over a transport: the drawing makes the bytes, the transport carries them.
#include <memory>
#include <string>
#include <utility>

#include "printer/page_drawing.h"

namespace {

// Carries the drawing's output through the transport's Write. An empty chunk succeeds without a
// call.
class TransportSink : public ByteSink {
  public:
    explicit TransportSink(PrinterPort& transport) : transport_(transport) {}
    bool Put(std::string_view bytes) override {
        return bytes.empty() || transport_.Write(bytes.data(), bytes.size());
    }

  private:
    PrinterPort& transport_;
};

// Every call goes on to the transport; only writes and the document's start and end pass through
// the drawing, and only while drawn_ is set. Before the first BeginDocument, drawn_ is true.
class DrawingPort : public PrinterPort {
  public:
    // sink_ binds to *transport_, which is only set because transport_ is declared before sink_.
    // Reordering those members would bind the sink to an empty pointer.
    DrawingPort(std::unique_ptr<PageDrawing> drawing, std::unique_ptr<PrinterPort> transport)
        : drawing_(std::move(drawing)), transport_(std::move(transport)), sink_(*transport_) {}

    uint8_t Status() override { return transport_->Status(); }
    bool Write(const char* data, std::size_t n) override {
        if (!drawn_) return transport_->Write(data, n);
        return drawing_->Bytes(std::string_view(data, n), sink_);
    }
    bool WriteLine(std::string_view line) override {
        if (!drawn_) return transport_->WriteLine(line);
        return drawing_->Line(line, sink_);
    }
    bool WritePageBreak() override {
        if (!drawn_) return transport_->WritePageBreak();
        return drawing_->PageBreak(sink_);
    }
    bool WriteControl(const char* data, std::size_t n) override {
        if (!drawn_) return transport_->WriteControl(data, n);
        return drawing_->Control(std::string_view(data, n), sink_);
    }
    // A document's start or end that could not be sent fails the flush after it, which the
    // print engine tests.
    bool Flush() override {
        // A start or end failure is reported once and then cleared. The transport is flushed first
        // either way, since it stands to the left of &&.
        bool ok = !failed_;
        failed_ = false;
        return transport_->Flush() && ok;
    }
    int RuntimeErrorCode() const override { return transport_->RuntimeErrorCode(); }
    const char* FailureReason() const override { return transport_->FailureReason(); }
    const char* DeviceName() const override { return transport_->DeviceName(); }
    std::string FailureDetail() override {
        // The drawing's own detail takes precedence over the transport's.
        std::string detail = drawing_->FailureDetail();
        return detail.empty() ? transport_->FailureDetail() : detail;
    }
    void BeginDocument(const char* title) override {
        // The transport begins first so that it can say whether this document takes drawn pages
        // and fill in their sheet. The drawing must get that sheet before its own BeginDocument.
        transport_->BeginDocument(title);
        // The transport may take the document as it is (a raw queue): the drawing then rests.
        PdfPageOptions sheet;
        drawn_ = transport_->CarriesDrawnPages(sheet);
        if (!drawn_) return;
        drawing_->Sheet(sheet);
        inDocument_ = true;
        failed_ = !drawing_->BeginDocument(title, sink_);
    }
    void EndDocument() override {
        // inDocument_ keeps the drawing from ending twice, for example when Close follows
        // EndDocument.
        if (inDocument_) {
            inDocument_ = false;
            if (!drawing_->EndDocument(sink_)) failed_ = true;
        }
        transport_->EndDocument();
    }
    bool FileIdentity(uint64_t& device, uint64_t& inode) const override {
        return transport_->FileIdentity(device, inode);
    }
    void SetDocumentLayout(const DocumentLayout& layout) override {
        // The drawing gets the layout only while drawing; the transport gets it every time.
        if (drawn_) drawing_->Layout(layout);
        transport_->SetDocumentLayout(layout);
    }
    void AwaitJobs(int waitMs, std::vector<std::string>& refused) override {
        transport_->AwaitJobs(waitMs, refused);
    }
    int UnconfirmedJobs() override { return transport_->UnconfirmedJobs(); }
    std::string UnconfirmedReason() override { return transport_->UnconfirmedReason(); }
    bool FollowsJobs() const override { return transport_->FollowsJobs(); }
    int SentJobId() const override { return transport_->SentJobId(); }
    bool JobProgress(int jobId, PrinterJobProgress& progress) override {
        return transport_->JobProgress(jobId, progress);
    }
    bool CancelJob(int jobId) override { return transport_->CancelJob(jobId); }
    void CancelJobs() override { transport_->CancelJobs(); }
    void LeaveJobs() override { transport_->LeaveJobs(); }
    std::vector<LeftJob> LeftJobs() const override { return transport_->LeftJobs(); }
    bool TryLock() override { return transport_->TryLock(); }
    void Unlock() override { transport_->Unlock(); }
    std::string OpenFailure() const override { return transport_->OpenFailure(); }
    void Open() override { transport_->Open(); }
    void RetryOpen() override { transport_->RetryOpen(); }
    bool Close() override {
        // Ends any open document and lets the drawing finish before the transport closes. The
        // transport is closed even if the drawing failed, and either failure makes Close return
        // false.
        EndDocument();
        if (!drawing_->Finish(sink_)) failed_ = true;
        bool ok = !failed_;
        failed_ = false;
        return transport_->Close() && ok;
    }
    void FlushFromSignal() override { transport_->FlushFromSignal(); }
    void TakeNotes(std::vector<std::string>& notes) override {
        drawing_->TakeNotes(notes);
        transport_->TakeNotes(notes);
    }
    bool EndsInOrder() const override { return transport_->EndsInOrder(); }

  private:
    std::unique_ptr<PageDrawing> drawing_;
    std::unique_ptr<PrinterPort> transport_;
    TransportSink sink_;
    bool inDocument_ = false;
    bool drawn_ = true;  // as the transport answered at the document's start
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeDrawingPort(std::unique_ptr<PageDrawing> drawing,
                                             std::unique_ptr<PrinterPort> transport) {
    // The port owns both the drawing and the transport.
    return std::make_unique<DrawingPort>(std::move(drawing), std::move(transport));
}
