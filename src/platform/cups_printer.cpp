// A CUPS queue as the printer port: one raw job per document, streamed, and a live status byte.
#include "platform/cups_printer.h"

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace {

constexpr uint8_t kNotBusy = 128;
constexpr uint8_t kOutOfPaper = 32;
constexpr uint8_t kSelected = 16;
constexpr uint8_t kIoError = 8;

constexpr std::size_t kChunkBytes = 32 * 1024;
// Bytes wait at most this long for more, so a server that went away shows within a line.
constexpr long long kMaxPendingAgeMs = 50;
constexpr int kConnectTimeoutMs = 5000;
// The sensor asks up to 20 times per line, a few ms apart; one answer serves them all until a
// byte is written, so a line costs at most one request. The printer-error window asks again
// only after its alarm, well past this age.
constexpr long long kStatusReuseMs = 250;

constexpr std::array kPaperReasons = {std::string_view("media-empty"),
                                      std::string_view("media-needed")};
constexpr std::array kNotSelectedReasons = {std::string_view("offline"), std::string_view("paused"),
                                            std::string_view("shutdown")};
constexpr std::array kFaultReasons = {
    std::string_view("media-jam"),          std::string_view("door-open"),
    std::string_view("cover-open"),         std::string_view("interlock-open"),
    std::string_view("output-area-full"),   std::string_view("marker-supply-empty"),
    std::string_view("toner-empty"),        std::string_view("input-tray-missing"),
    std::string_view("output-tray-missing")};

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view word) {
    for (std::string_view entry : list) {
        if (entry == word) return true;
    }
    return false;
}

// Splits "media-empty-error" into "media-empty" and "-error".
std::string_view ReasonSuffix(std::string_view& keyword) {
    for (std::string_view suffix : {"-error", "-warning", "-report"}) {
        if (keyword.ends_with(suffix)) {
            keyword.remove_suffix(suffix.size());
            return suffix;
        }
    }
    return {};
}

// The best text for the last failure: the server's message, else the connection's errno.
std::string CupsErrorText(http_t* http) {
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        const char* text = cupsLastErrorString();
        if (text != nullptr && *text != '\0') return text;
    }
    if (http != nullptr && httpError(http) != 0) return std::strerror(httpError(http));
    return "Unable to connect to the CUPS server";
}

// The server of the usual client settings: CUPS_SERVER, client.conf, else the local scheduler.
http_t* ConnectToServer() {
    return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                        kConnectTimeoutMs, nullptr);
}

class CupsPrinter : public PrinterPort {
  public:
    explicit CupsPrinter(std::string_view destination)
        : destination_(destination), deviceName_("cups:" + destination_) {}
    ~CupsPrinter() override;

    uint8_t Status() override;
    bool Write(const char* data, std::size_t n) override;
    bool Flush() override;
    int RuntimeErrorCode() const override { return 160; }
    const char* FailureReason() const override { return reason_.c_str(); }
    const char* DeviceName() const override { return deviceName_.c_str(); }
    void BeginDocument(const char* title) override;
    void EndDocument() override;

  private:
    bool Resolve();
    void DropServer();
    CupsQueueState Query();
    bool StartJob();
    void CloseJob();
    bool Fail(std::string reason);

    std::string destination_;
    std::string deviceName_;
    http_t* server_ = nullptr;  // status queries; the job streams on its own connection
    cups_dest_t* dest_ = nullptr;
    std::string printerUri_;

    http_t* jobHttp_ = nullptr;
    cups_dinfo_t* jobInfo_ = nullptr;
    bool jobOpen_ = false;
    std::string title_ = "qspool";
    std::string pending_;
    long long pendingSinceMs_ = 0;

    bool failed_ = false;
    std::string reason_ = "Unable to connect to the CUPS server";

    bool statusValid_ = false;
    uint8_t status_ = kIoError;
    long long statusAtMs_ = 0;
};

CupsPrinter::~CupsPrinter() {
    EndDocument();  // bytes sent outside any document still make their job
    DropServer();
}

bool CupsPrinter::Fail(std::string reason) {
    if (!failed_) reason_ = std::move(reason);
    failed_ = true;
    pending_.clear();
    return false;
}

// Finds the queue on the server, connecting first if needed; false when either fails.
bool CupsPrinter::Resolve() {
    if (dest_ != nullptr) return true;
    if (server_ == nullptr) {
        server_ = ConnectToServer();
        if (server_ == nullptr) return false;
    }
    dest_ =
        cupsGetNamedDest(server_, destination_.empty() ? nullptr : destination_.c_str(), nullptr);
    if (dest_ == nullptr) return false;
    if (destination_.empty()) deviceName_ = std::string("cups:") + dest_->name;
    const char* uri = cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options);
    if (uri != nullptr) {
        printerUri_ = uri;
    } else {
        char assembled[1024];
        httpAssembleURIf(HTTP_URI_CODING_ALL, assembled, sizeof assembled, "ipp", nullptr,
                         "localhost", ippPort(), "/printers/%s", dest_->name);
        printerUri_ = assembled;
    }
    return true;
}

// Forgets connection and queue, so that the next query finds a restarted server or a queue
// that was added again.
void CupsPrinter::DropServer() {
    if (dest_ != nullptr) cupsFreeDests(1, dest_);
    dest_ = nullptr;
    if (server_ != nullptr) httpClose(server_);
    server_ = nullptr;
}

CupsQueueState CupsPrinter::Query() {
    CupsQueueState state;
    if (!Resolve()) {
        DropServer();
        return state;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri_.c_str());
    static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                          "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kWanted);
    ipp_t* response = cupsDoRequest(server_, request, "/");  // frees the request
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        DropServer();
        return state;
    }
    state.reachable = true;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        state.printerState = ippGetInteger(a, 0);
    }
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
        state.acceptingJobs = ippGetBoolean(a, 0) != 0;
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            if (const char* reason = ippGetString(a, i, nullptr)) state.reasons.push_back(reason);
        }
    }
    ippDelete(response);
    return state;
}

uint8_t CupsPrinter::Status() {
    if (!pending_.empty()) Flush();
    if (failed_) return kIoError;
    long long now = MonotonicMs();
    if (statusValid_ && now - statusAtMs_ < kStatusReuseMs) return status_;
    status_ = CupsStatusByte(Query());
    statusValid_ = true;
    statusAtMs_ = now;
    return status_;
}

bool CupsPrinter::Write(const char* data, std::size_t n) {
    if (failed_) return false;
    statusValid_ = false;
    long long now = MonotonicMs();
    if (pending_.empty()) pendingSinceMs_ = now;
    pending_.append(data, n);
    if (pending_.size() >= kChunkBytes || now - pendingSinceMs_ > kMaxPendingAgeMs) return Flush();
    return true;
}

// Creates the job and opens its one document; the job is made at the first byte, so a queue
// that the sensor held back can be put right before anything is sent to it.
bool CupsPrinter::StartJob() {
    if (!Resolve()) {
        std::string reason =
            server_ == nullptr ? std::string("Unable to connect to the CUPS server ") + cupsServer()
                               : CupsErrorText(server_);
        DropServer();
        return Fail(reason);
    }
    jobHttp_ = ConnectToServer();
    if (jobHttp_ == nullptr) return Fail(CupsErrorText(nullptr));
    jobInfo_ = cupsCopyDestInfo(jobHttp_, dest_);
    int jobId = 0;
    if (cupsCreateDestJob(jobHttp_, dest_, jobInfo_, &jobId, title_.c_str(), 0, nullptr) >
        IPP_STATUS_OK_CONFLICTING) {
        return Fail(CupsErrorText(jobHttp_));
    }
    if (cupsStartDestDocument(jobHttp_, dest_, jobInfo_, jobId, title_.c_str(), CUPS_FORMAT_RAW, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        return Fail(CupsErrorText(jobHttp_));
    }
    jobOpen_ = true;
    return true;
}

bool CupsPrinter::Flush() {
    if (failed_) return false;
    if (pending_.empty()) return true;
    if (!jobOpen_ && !StartJob()) return false;
    // libcups gathers small writes itself; pushing them out now lets a lost server show here.
    if (cupsWriteRequestData(jobHttp_, pending_.data(), pending_.size()) != HTTP_STATUS_CONTINUE ||
        httpFlushWrite(jobHttp_) < 0) {
        return Fail(CupsErrorText(jobHttp_));
    }
    pending_.clear();
    return true;
}

// Drops the job's connection; a document not finished is abandoned by the server.
void CupsPrinter::CloseJob() {
    if (jobInfo_ != nullptr) cupsFreeDestInfo(jobInfo_);
    jobInfo_ = nullptr;
    if (jobHttp_ != nullptr) httpClose(jobHttp_);
    jobHttp_ = nullptr;
    jobOpen_ = false;
}

void CupsPrinter::BeginDocument(const char* title) {
    EndDocument();  // bytes sent outside a document went as a job of their own
    title_ = (title != nullptr && *title != '\0') ? title : "qspool";
}

void CupsPrinter::EndDocument() {
    if (Flush() && jobOpen_ &&
        cupsFinishDestDocument(jobHttp_, dest_, jobInfo_) > IPP_STATUS_OK_CONFLICTING) {
        Fail(CupsErrorText(jobHttp_));
    }
    CloseJob();
    title_ = "qspool";
}

}  // namespace

uint8_t CupsStatusByte(const CupsQueueState& state) {
    if (!state.reachable) return kIoError;
    uint8_t status = kNotBusy | kSelected;
    if (state.printerState == kIppPrinterStopped || !state.acceptingJobs) status &= ~kSelected;
    for (const std::string& reason : state.reasons) {
        std::string_view keyword = reason;
        std::string_view suffix = ReasonSuffix(keyword);
        // A warning never stops the printer. Reports count for paper and selection, since CUPS
        // backends announce an offline printer as offline-report, but not as faults.
        if (suffix == "-warning") continue;
        if (Contains(kPaperReasons, keyword)) {
            status |= kOutOfPaper;
        } else if (Contains(kNotSelectedReasons, keyword)) {
            status &= ~kSelected;
        } else if (suffix != "-report" &&
                   (suffix == "-error" || Contains(kFaultReasons, keyword))) {
            status |= kIoError;
        }
    }
    return status;
}

PrinterPort* OpenCupsPrinter(std::string_view destination) {
    return new CupsPrinter(destination);
}
