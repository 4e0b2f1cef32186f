// A drawing over a transport: the drawing makes the bytes, the transport carries them.
#include <memory>
#include <string>
#include <utility>

#include "printer/page_drawing.h"

namespace {

class TransportSink : public ByteSink {
  public:
    explicit TransportSink(PrinterPort& transport) : transport_(transport) {}
    bool Put(std::string_view bytes) override {
        return bytes.empty() || transport_.Write(bytes.data(), bytes.size());
    }

  private:
    PrinterPort& transport_;
};

class DrawingPort : public PrinterPort {
  public:
    DrawingPort(std::unique_ptr<PageDrawing> drawing, std::unique_ptr<PrinterPort> transport)
        : drawing_(std::move(drawing)), transport_(std::move(transport)), sink_(*transport_) {}

    uint8_t Status() override { return transport_->Status(); }
    bool Write(const char* data, std::size_t n) override {
        return drawing_->Bytes(std::string_view(data, n), sink_);
    }
    bool WriteLine(std::string_view line) override { return drawing_->Line(line, sink_); }
    bool WritePageBreak() override { return drawing_->PageBreak(sink_); }
    bool WriteControl(const char* data, std::size_t n) override {
        return drawing_->Control(std::string_view(data, n), sink_);
    }
    // A document's start or end that could not be sent fails the flush after it, which the
    // print engine tests.
    bool Flush() override {
        bool ok = !failed_;
        failed_ = false;
        return transport_->Flush() && ok;
    }
    int RuntimeErrorCode() const override { return transport_->RuntimeErrorCode(); }
    const char* FailureReason() const override { return transport_->FailureReason(); }
    const char* DeviceName() const override { return transport_->DeviceName(); }
    std::string FailureDetail() override { return transport_->FailureDetail(); }
    void BeginDocument(const char* title) override {
        transport_->BeginDocument(title);
        inDocument_ = true;
        failed_ = !drawing_->BeginDocument(title, sink_);
    }
    void EndDocument() override {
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
        drawing_->Layout(layout);
        transport_->SetDocumentLayout(layout);
    }
    void AwaitJobs(int waitMs, std::vector<std::string>& refused) override {
        transport_->AwaitJobs(waitMs, refused);
    }
    int UnconfirmedJobs() override { return transport_->UnconfirmedJobs(); }
    bool TryLock() override { return transport_->TryLock(); }
    void Unlock() override { transport_->Unlock(); }
    std::string OpenFailure() const override { return transport_->OpenFailure(); }
    void Open() override { transport_->Open(); }
    void RetryOpen() override { transport_->RetryOpen(); }
    bool Close() override {
        EndDocument();
        bool ok = !failed_;
        failed_ = false;
        return transport_->Close() && ok;
    }
    void FlushFromSignal() override { transport_->FlushFromSignal(); }

  private:
    std::unique_ptr<PageDrawing> drawing_;
    std::unique_ptr<PrinterPort> transport_;
    TransportSink sink_;
    bool inDocument_ = false;
    bool failed_ = false;
};

}  // namespace

std::unique_ptr<PrinterPort> MakeDrawingPort(std::unique_ptr<PageDrawing> drawing,
                                             std::unique_ptr<PrinterPort> transport) {
    return std::make_unique<DrawingPort>(std::move(drawing), std::move(transport));
}
