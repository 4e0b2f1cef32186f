// A CUPS queue as the printer port: one job per document, text or raw, streamed; a live status
// byte; each job followed until the queue has taken or refused it.
#include "printer/cups_printer.h"

#include <cups/cups.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/clock.h"
#include "platform/kit/cp437.h"
#include "platform/kit/unicode.h"
#include "platform/session.h"
#include "printer/cups_job_follow.h"
#include "printer/gathering.h"

namespace {

constexpr uint8_t kNotBusy = 128;
constexpr uint8_t kOutOfPaper = 32;
constexpr uint8_t kSelected = 16;
constexpr uint8_t kIoError = 8;

// Data go to the server at most every 50 ms, or when 32 KB are waiting: often enough that a
// server that went away shows within a line or two, seldom enough to cost nothing per line.
constexpr std::size_t kChunkBytes = 32 * 1024;
constexpr long long kPushIntervalMs = 50;
constexpr int kConnectTimeoutMs = 5000;
// The sensor asks up to 20 times per line; one answer serves every question for this long,
// whatever is printed meanwhile, so a run costs the server at most four requests a second.
// The printer-error window asks again only after its alarm, well past this age.
constexpr long long kStatusReuseMs = 250;
// Finished jobs are followed while later documents print, one question at a time.
constexpr long long kJobFollowMs = 500;
constexpr long kJobPollMs = 250;
// Jobs followed on the printer: the one on paper, the one sent ahead, and one more while the
// next is handed over.
constexpr std::size_t kFollowedJobs = 3;

// IPP job-state values.
constexpr int kJobPending = 3;
constexpr int kJobHeld = 4;
constexpr int kJobStopped = 6;
constexpr int kJobCanceled = 7;
constexpr int kJobAborted = 8;
constexpr int kJobCompleted = 9;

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

// The best text for the last failure: the server's message, else the connection's errno; never
// an error text that says nothing went wrong (a connection the server closed leaves errno 0).
std::string CupsErrorText(http_t* http) {
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        const char* text = cupsLastErrorString();
        if (text != nullptr && *text != '\0' && std::strcmp(text, std::strerror(0)) != 0)
            return text;
    }
    if (http != nullptr && httpError(http) != 0) return std::strerror(httpError(http));
    return "Unable to connect to the CUPS server";
}

// A failure while a job is under way: what failed, then why.
std::string JobFailureText(const char* what, http_t* http) {
    std::string why = CupsErrorText(http);
    if (why == "Unable to connect to the CUPS server") why = "the server closed the connection";
    return std::string(what) + ": " + why;
}

// The server the destination names, else the one of the usual client settings: CUPS_SERVER,
// client.conf, else the local scheduler.
http_t* ConnectToServer(const CupsDestination& destination) {
    const char* host = destination.host.empty() ? cupsServer() : destination.host.c_str();
    int port = destination.port > 0 ? destination.port : ippPort();
    return httpConnect2(host, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectTimeoutMs,
                        nullptr);
}

// How the user named the queue, and the server when it is not the local one.
std::string CupsDeviceName(const CupsDestination& destination, const std::string& queue) {
    if (!destination.host.empty()) {
        std::string name = "cups://" + destination.host;
        if (destination.port > 0) name += ":" + std::to_string(destination.port);
        return name + "/" + queue;
    }
    std::string name = "cups:" + queue;
    std::string server = RemoteServerName(cupsServer(), ippPort(), IPP_PORT);
    if (!server.empty()) name += " on " + server;
    return name;
}

void SleepMs(long ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// Hundredths of a millimetre in points.
double Points(int hundredthsMm) {
    return hundredthsMm * 72.0 / 2540.0;
}

// Rounded up to a tenth, so that the count asked for always fits; a hair below a whole tenth
// is taken as that tenth.
std::string PerInch(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::ceil(value * 10 - 1e-6) / 10);
    return text;
}

std::string PointsText(int hundredthsMm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Points(hundredthsMm));
    return text;
}

struct WatchedJob {
    int id = 0;
    std::string title;
};

enum class JobOutcome { Open, Taken, Refused };

class CupsPrinter : public PrinterPort {
  public:
    CupsPrinter(CupsDestination destination, std::string error)
        : destination_(std::move(destination)),
          deviceName_(CupsDeviceName(destination_, destination_.queue)) {
        if (!error.empty()) Fail(std::move(error));
        // Some of libcups's job calls look the queue up on the default server whatever
        // connection they are given: the server named here becomes that default.
        if (!destination_.host.empty()) {
            bool ipv6 = destination_.host.find(':') != std::string::npos;
            std::string server = ipv6 ? "[" + destination_.host + "]" : destination_.host;
            if (destination_.port > 0) server += ":" + std::to_string(destination_.port);
            cupsSetServer(server.c_str());
        }
    }
    ~CupsPrinter() override;

    uint8_t Status() override;
    bool Write(const char* data, std::size_t n) override;
    bool Flush() override;
    int RuntimeErrorCode() const override { return 160; }
    const char* FailureReason() const override { return reason_.c_str(); }
    const char* DeviceName() const override { return deviceName_.c_str(); }
    void BeginDocument(const char* title) override;
    void EndDocument() override;
    void SetDocumentLayout(const DocumentLayout& layout) override;
    bool WriteControl(const char* data, std::size_t n) override;
    void AwaitJobs(int waitMs, std::vector<std::string>& refused) override;
    bool CarriesDrawnPages(PdfPageOptions& options) override;
    int UnconfirmedJobs() override { return static_cast<int>(watched_.size()); }
    bool FollowsJobs() const override { return true; }
    int SentJobId() const override { return sentJobId_; }
    bool JobProgress(int jobId, PrinterJobProgress& progress) override;
    bool CancelJob(int jobId) override;
    void CancelJobs() override;
    void LeaveJobs() override;
    std::vector<LeftJob> LeftJobs() const override { return left_; }
    // Nothing to open ahead: each job connects on its own; a queue that is not ready says why.
    std::string OpenFailure() const override { return failed_ ? std::string() : notReady_; }
    void RetryOpen() override {}
    std::string UnconfirmedReason() override { return lostServer_ ? reason_ : std::string(); }
    // A terminating signal (never while the port is busy: PrinterBusy): what was shown goes into
    // the job and the job is closed, so that it prints as on every other printer; the ending's
    // alarm bounds a server that does not answer.
    void FlushFromSignal() override {
        if (failed_ || (!jobOpen_ && pending_.empty())) return;
        EndDocument();
    }

  private:
    bool Resolve();
    void DropServer();
    CupsQueueState Query();
    void DecideFormat();
    bool DecidePdf(cups_dinfo_t* info);
    void FindMedia(cups_dinfo_t* info);
    bool StartJob();
    void CloseJob();
    bool Fail(std::string reason);
    bool Push();
    bool PushIfDue();
    JobOutcome CheckJob(const WatchedJob& job, bool finalWait, std::string& refusal);
    void NoteLostServer();
    void FollowJobs();
    void TakeStatus(const CupsQueueState& state, long long nowMs);
    void NoteWhyNotReady(const CupsQueueState& state);
    void CountSheets(std::string_view bytes);
    CupsJobFollow* Followed(int jobId);
    bool CancelOpenDocument();
    bool CancelOnServer(int jobId);
    std::string LeftJobText(const WatchedJob& job) const {
        return job.title + ": left to print on " + deviceName_ + " (job " + std::to_string(job.id) +
               " stays queued)";
    }

    CupsDestination destination_;
    std::string deviceName_;
    http_t* server_ = nullptr;  // status queries; the job streams on its own connection
    cups_dest_t* dest_ = nullptr;
    cups_dinfo_t* destInfo_ = nullptr;  // the queue's details, asked once
    std::string printerUri_;

    bool formatDecided_ = false;
    bool text_ = false;
    bool pdf_ = false;
    bool haveMedia_ = false;
    CupsMedia media_;
    DocumentLayout layout_;
    TextJobStream stream_;

    http_t* jobHttp_ = nullptr;
    // The queue as the open job knows it; the job owns them once the server was dropped.
    cups_dest_t* jobDest_ = nullptr;
    cups_dinfo_t* jobInfo_ = nullptr;
    bool jobOwnsQueue_ = false;
    bool jobOpen_ = false;
    int jobId_ = 0;
    bool inDocument_ = false;
    std::string title_ = "qspool";
    std::string pending_;
    long long lastPushMs_ = -kPushIntervalMs;

    bool failed_ = false;
    std::string reason_ = "Unable to connect to the CUPS server";

    bool statusValid_ = false;
    uint8_t status_ = kIoError;
    long long statusAtMs_ = 0;

    std::deque<WatchedJob> watched_;
    std::vector<std::string> refused_;
    // The server could not be asked about the jobs sent (reason_ says why).
    bool lostServer_ = false;
    long long lastFollowMs_ = 0;
    // Every question asked to follow the printer and its jobs; while a job is on paper its
    // rounds come first.
    RequestBudget budget_;
    int RoundReserve() const;

    // The jobs of the last documents, followed on the printer (cups_job_follow.h): the one the
    // screen follows and the one sent ahead of it, oldest first.
    std::deque<CupsJobFollow> follows_;
    int sentJobId_ = 0;          // the job of the document last handed over; 0 when it made none
    int formFeeds_ = 0;          // the sheets of the job being written: its form feeds,
    bool sheetStarted_ = false;  // and a sheet begun after the last of them
    bool queueMissing_ = false;
    std::string stateMessage_;       // the queue's printer-state-message at the last query
    std::string notReady_;           // why the queue is not ready, in plain words; empty when it is
    std::vector<LeftJob> left_;      // jobs left to print at the user's word
    bool leaveJobs_ = false;         // and so is every job from now on
    bool documentCanceled_ = false;  // the document's bytes go nowhere until the next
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
        server_ = ConnectToServer(destination_);
        if (server_ == nullptr) return false;
    }
    const std::string& queue = destination_.queue;
    dest_ = cupsGetNamedDest(server_, queue.empty() ? nullptr : queue.c_str(), nullptr);
    // The server answered: a queue it does not know is no failure to connect.
    queueMissing_ = dest_ == nullptr && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND;
    if (dest_ == nullptr) return false;
    if (queue.empty()) deviceName_ = CupsDeviceName(destination_, dest_->name);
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
    if (jobDest_ != nullptr && jobDest_ == dest_) {
        jobOwnsQueue_ = true;
    } else {
        if (destInfo_ != nullptr) cupsFreeDestInfo(destInfo_);
        if (dest_ != nullptr) cupsFreeDests(1, dest_);
    }
    destInfo_ = nullptr;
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
                                          "printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr,
                  kWanted);
    ipp_t* response = cupsDoRequest(server_, request, "/");  // frees the request
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        DropServer();
        return state;
    }
    state.reachable = true;
    stateMessage_.clear();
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
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(a, 0, nullptr)) stateMessage_ = text;
    }
    ippDelete(response);
    return state;
}

uint8_t CupsPrinter::Status() {
    PrinterBusy busy;
    if (failed_) return kIoError;
    FollowJobs();
    long long now = MonotonicMs();
    if (statusValid_ &&
        (now - statusAtMs_ < kStatusReuseMs || !TakeRequests(budget_, 1, now, RoundReserve()))) {
        return status_;
    }
    TakeStatus(Query(), now);
    return status_;
}

// Drawn pages unless the user asked for text or raw bytes, the queue is a raw queue or takes no
// PDF; then text for the queue's text filter, unless it has no way to print text. A server that
// cannot be asked gets raw bytes: the failure then shows when they are sent.
void CupsPrinter::DecideFormat() {
    formatDecided_ = true;
    text_ = destination_.format == CupsFormat::Text;
    if (destination_.format == CupsFormat::Raw || !Resolve()) return;
    if (destInfo_ == nullptr) destInfo_ = cupsCopyDestInfo(server_, dest_);
    cups_dinfo_t* info = destInfo_;
    if (info == nullptr) return;
    if (destination_.format == CupsFormat::Auto && !DecidePdf(info)) {
        const char* model =
            cupsGetOption("printer-make-and-model", dest_->num_options, dest_->options);
        bool rawQueue = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
        text_ = !rawQueue && cupsCheckDestSupported(server_, dest_, info, "document-format",
                                                    CUPS_FORMAT_TEXT) != 0;
    }
    if (text_ || pdf_) FindMedia(info);
}

// Drawn pages on every queue that is not raw and takes PDF (CUPS turns it into what the printer
// takes).
bool CupsPrinter::DecidePdf(cups_dinfo_t* info) {
    const char* model = cupsGetOption("printer-make-and-model", dest_->num_options, dest_->options);
    bool rawQueue = model != nullptr && std::strcmp(model, "Local Raw Printer") == 0;
    pdf_ = !rawQueue &&
           cupsCheckDestSupported(server_, dest_, info, "document-format", CUPS_FORMAT_PDF) != 0;
    return pdf_;
}

// The media of the destination's media= option, else the user's own default for the queue
// (lpoptions), else the queue's; libcups's own default-media call looks only at the second and
// otherwise assumes Letter.
void CupsPrinter::FindMedia(cups_dinfo_t* info) {
    const char* media =
        destination_.sheet.media.empty() ? nullptr : destination_.sheet.media.c_str();
    if (media == nullptr) media = cupsGetOption("media", dest_->num_options, dest_->options);
    if (media == nullptr) {
        ipp_attribute_t* queueDefault = cupsFindDestDefault(server_, dest_, info, "media");
        if (queueDefault != nullptr) media = ippGetString(queueDefault, 0, nullptr);
    }
    cups_size_t size{};
    SheetSize named;
    if (!destination_.sheet.media.empty() &&
        cupsGetDestMediaByName(server_, dest_, info, media, 0, &size) == 0 &&
        SheetSizeByName(destination_.sheet.media, named)) {
        // A size the queue does not list by that name: drawn to it, with the usual margins.
        haveMedia_ = true;
        media_ = {"", static_cast<int>(named.widthPt * 2540 / 72 + 0.5),
                  static_cast<int>(named.heightPt * 2540 / 72 + 0.5)};
        return;
    }
    if ((media != nullptr && cupsGetDestMediaByName(server_, dest_, info, media, 0, &size) != 0) ||
        cupsGetDestMediaDefault(server_, dest_, info, 0, &size) != 0) {
        haveMedia_ = true;
        media_ = {size.media, size.width, size.length, size.left,
                  size.right, size.top,   size.bottom};
    }
}

void CupsPrinter::SetDocumentLayout(const DocumentLayout& layout) {
    layout_ = layout;
    stream_.encoding = layout.encoding;
}

bool CupsPrinter::CarriesDrawnPages(PdfPageOptions& options) {
    if (!formatDecided_) DecideFormat();
    if (!pdf_) return false;
    options = CupsSheetOptions(haveMedia_ ? media_ : CupsMedia{}, destination_.sheet);
    options.title = title_;
    return true;
}

bool CupsPrinter::Write(const char* data, std::size_t n) {
    PrinterBusy busy;
    if (failed_) return false;
    if (documentCanceled_) return true;
    if (!formatDecided_) DecideFormat();
    CountSheets(std::string_view(data, n));
    if (text_) {
        AppendTextJobBytes(stream_, std::string_view(data, n), pending_);
    } else {
        pending_.append(data, n);
    }
    return PushIfDue();
}

bool CupsPrinter::WriteControl(const char* data, std::size_t n) {
    PrinterBusy busy;
    if (failed_) return false;
    if (!formatDecided_) DecideFormat();
    if (text_) return true;
    return Write(data, n);
}

// Creates the job and opens its one document; the job is made at the first byte, so a queue
// that the sensor held back can be put right before anything is sent to it.
bool CupsPrinter::StartJob() {
    if (!Resolve()) {
        std::string reason =
            server_ == nullptr
                ? "Unable to connect to the CUPS server " +
                      (destination_.host.empty() ? std::string(cupsServer()) : destination_.host)
            : queueMissing_ ? std::string(AlarmText(CupsAlarm::NoQueue))
                            : CupsErrorText(server_);
        DropServer();
        return Fail(reason);
    }
    jobHttp_ = ConnectToServer(destination_);
    if (jobHttp_ == nullptr) return Fail(CupsErrorText(nullptr));
    if (destInfo_ == nullptr) destInfo_ = cupsCopyDestInfo(server_, dest_);
    jobDest_ = dest_;
    jobInfo_ = destInfo_;
    int optionCount = 0;
    cups_option_t* options = nullptr;
    if (text_) {
        CupsMedia media = haveMedia_ ? media_ : CupsMedia{};
        for (const auto& [name, value] : TextJobOptions(media, layout_)) {
            optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &options);
        }
    } else if (pdf_ && haveMedia_ && !media_.name.empty()) {
        // The sheets are drawn to this size: the printer takes the paper they were drawn for.
        optionCount = cupsAddOption("media", media_.name.c_str(), optionCount, &options);
    }
    jobId_ = 0;
    ipp_status_t created = cupsCreateDestJob(jobHttp_, jobDest_, jobInfo_, &jobId_, title_.c_str(),
                                             optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (created > IPP_STATUS_OK_CONFLICTING) return Fail(CupsErrorText(jobHttp_));
    if (cupsStartDestDocument(jobHttp_, jobDest_, jobInfo_, jobId_, title_.c_str(),
                              pdf_    ? CUPS_FORMAT_PDF
                              : text_ ? CUPS_FORMAT_TEXT
                                      : CUPS_FORMAT_RAW,
                              0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        return Fail(CupsErrorText(jobHttp_));
    }
    jobOpen_ = true;
    return true;
}

// Sends everything waiting.
bool CupsPrinter::Push() {
    if (failed_) return false;
    lastPushMs_ = MonotonicMs();
    if (pending_.empty()) return true;
    if (!jobOpen_ && !StartJob()) return false;
    // libcups gathers small writes itself; pushing them out now lets a lost server show here.
    if (cupsWriteRequestData(jobHttp_, pending_.data(), pending_.size()) != HTTP_STATUS_CONTINUE ||
        httpFlushWrite(jobHttp_) < 0) {
        return Fail(JobFailureText("Sending the job to the CUPS server failed", jobHttp_));
    }
    pending_.clear();
    return true;
}

bool CupsPrinter::PushIfDue() {
    if (failed_) return false;
    if (pending_.empty()) return true;
    if (pending_.size() >= kChunkBytes || MonotonicMs() - lastPushMs_ >= kPushIntervalMs) {
        return Push();
    }
    return true;
}

bool CupsPrinter::Flush() {
    PrinterBusy busy;
    // Outside a document nothing more may come to join the bytes, so they all go now.
    return inDocument_ ? PushIfDue() : Push();
}

// Drops the job's connection; a document not finished is abandoned by the server.
void CupsPrinter::CloseJob() {
    if (jobOwnsQueue_) {
        if (jobInfo_ != nullptr) cupsFreeDestInfo(jobInfo_);
        if (jobDest_ != nullptr) cupsFreeDests(1, jobDest_);
    }
    jobOwnsQueue_ = false;
    jobDest_ = nullptr;
    jobInfo_ = nullptr;
    if (jobHttp_ != nullptr) httpClose(jobHttp_);
    jobHttp_ = nullptr;
    jobOpen_ = false;
}

void CupsPrinter::BeginDocument(const char* title) {
    PrinterBusy busy;
    EndDocument();  // bytes sent outside a document went as a job of their own
    formFeeds_ = 0;
    sheetStarted_ = false;
    documentCanceled_ = false;
    sentJobId_ = 0;  // a document that makes no job has none to follow
    title_ = (title != nullptr && *title != '\0') ? title : "qspool";
    inDocument_ = true;
    FollowJobs();
}

void CupsPrinter::EndDocument() {
    PrinterBusy busy;
    // The line end after the last form feed stays out: it would start a sheet of its own.
    stream_.heldLineEnd.clear();
    stream_.afterFormFeed = false;
    if (Push() && jobOpen_) {
        if (cupsFinishDestDocument(jobHttp_, jobDest_, jobInfo_) > IPP_STATUS_OK_CONFLICTING) {
            Fail(JobFailureText("Closing the job on the CUPS server failed", jobHttp_));
        } else {
            if (leaveJobs_) {
                left_.push_back({jobId_, LeftJobText({jobId_, title_})});
            } else {
                watched_.push_back({jobId_, title_});
            }
            // The screen follows one job while at most one more waits behind it: older ones
            // have been followed to their end or left.
            if (follows_.size() >= kFollowedJobs) follows_.pop_front();
            StartFollow(follows_.emplace_back(), jobId_, formFeeds_ + (sheetStarted_ ? 1 : 0),
                        MonotonicMs());
            sentJobId_ = jobId_;
        }
    }
    CloseJob();
    title_ = "qspool";
    inDocument_ = false;
}

// Where the job stands: still on its way, taken by the printer, or refused (with the words
// for the report). In the final wait a held job or one on a stopped queue counts as refused,
// since nothing will move it on its own.
JobOutcome CupsPrinter::CheckJob(const WatchedJob& job, bool finalWait, std::string& refusal) {
    if (!Resolve()) {
        NoteLostServer();
        return JobOutcome::Open;
    }
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 printerUri_.c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char* const kWanted[] = {"job-state", "job-state-reasons",
                                          "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                  kWanted);
    ipp_t* response = cupsDoRequest(server_, request, "/");
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        NoteLostServer();
        return JobOutcome::Open;
    }
    lostServer_ = false;
    int state = kJobPending;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
        state = ippGetInteger(a, 0);
    }
    std::string message;
    if (ipp_attribute_t* a =
            ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT)) {
        if (const char* text = ippGetString(a, 0, nullptr)) message = text;
    }
    bool errorReason = false;
    bool queueStopped = false;
    std::string reasons;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            std::string_view reason = ippGetString(a, i, nullptr);
            if (reason.ends_with("-error")) errorReason = true;
            if (reason == "printer-stopped") queueStopped = true;
            if (reason == "none" || reason == "processing-to-stop-point") continue;
            if (!reasons.empty()) reasons += ", ";
            reasons += reason;
        }
    }
    ippDelete(response);

    const char* what = nullptr;
    switch (state) {
        case kJobCompleted:
            // The scheduler completes a job whose backend reported an error (a printer that
            // refused the document) and keeps that error as the job's last message.
            if (errorReason || !message.empty()) what = "completed with an error";
            break;
        case kJobAborted:
            what = "aborted";
            break;
        case kJobCanceled:
            what = "canceled";
            break;
        case kJobHeld:
            if (finalWait) what = "held";
            break;
        case kJobStopped:
            if (finalWait) what = "stopped";
            break;
        case kJobPending:
            if (finalWait && queueStopped) what = "waiting on a stopped queue";
            break;
        default:
            break;
    }
    if (what == nullptr) {
        return state == kJobCompleted ? JobOutcome::Taken : JobOutcome::Open;
    }
    std::string why = !message.empty() ? message : !reasons.empty() ? reasons : what;
    refusal = job.title + ": not printed by " + deviceName_ + " (job " + std::to_string(job.id) +
              " " + what + "): " + why;
    return JobOutcome::Refused;
}

// The jobs sent can no longer be followed: whether they print is not known.
void CupsPrinter::NoteLostServer() {
    std::string why = server_ == nullptr
                          ? "Unable to connect to the CUPS server " + std::string(cupsServer())
                          : CupsErrorText(server_);
    DropServer();
    lostServer_ = true;
    if (!failed_) reason_ = why;
}

// Asks about the oldest job still on its way, at most every half second.
void CupsPrinter::FollowJobs() {
    if (watched_.empty()) return;
    long long now = MonotonicMs();
    if (now - lastFollowMs_ < kJobFollowMs || !TakeRequests(budget_, 1, now, RoundReserve())) {
        return;
    }
    lastFollowMs_ = now;
    std::string refusal;
    JobOutcome outcome = CheckJob(watched_.front(), false, refusal);
    if (outcome == JobOutcome::Open) return;
    if (outcome == JobOutcome::Refused) refused_.push_back(refusal);
    watched_.pop_front();
}

void CupsPrinter::AwaitJobs(int waitMs, std::vector<std::string>& refused) {
    long long deadline = MonotonicMs() + waitMs;
    while (!watched_.empty()) {
        for (auto job = watched_.begin(); job != watched_.end();) {
            if (!TakeRequests(budget_, 1, MonotonicMs())) break;
            std::string refusal;
            JobOutcome outcome = CheckJob(*job, true, refusal);
            if (outcome == JobOutcome::Refused) refused_.push_back(refusal);
            job = outcome == JobOutcome::Open ? job + 1 : watched_.erase(job);
        }
        if (watched_.empty() || MonotonicMs() >= deadline || WaitBroken()) break;
        SleepMs(kJobPollMs);
    }
    refused.insert(refused.end(), refused_.begin(), refused_.end());
    refused_.clear();
}

// ---- Following the last document's job on the printer (cups_job_follow.h) ----

// A sheet is begun by anything but line ends after the last form feed.
void CupsPrinter::CountSheets(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\f') {
            ++formFeeds_;
            sheetStarted_ = false;
        } else if (c != '\r' && c != '\n') {
            sheetStarted_ = true;
        }
    }
}

// The queue's state as the status byte the sensor reads until it is asked again.
void CupsPrinter::TakeStatus(const CupsQueueState& state, long long nowMs) {
    status_ = CupsStatusByte(state);
    NoteWhyNotReady(state);
    statusValid_ = true;
    statusAtMs_ = nowMs;
}

// The reason for the printer-error window and the run-time error line.
void CupsPrinter::NoteWhyNotReady(const CupsQueueState& state) {
    CupsJobReport report;
    report.reachable = state.reachable || queueMissing_;
    report.queueExists = !queueMissing_;
    report.printerState = state.printerState;
    report.acceptingJobs = state.acceptingJobs;
    report.printerReasons = state.reasons;
    CupsAlarm alarm = AlarmOf(report);
    if (alarm == CupsAlarm::None && status_ != kNotBusy + kSelected) {
        // Not ready for a reason of no alarm's own (an -error keyword we have no words for).
        notReady_ = stateMessage_.empty() ? "The printer reports an error." : stateMessage_;
    } else if (alarm == CupsAlarm::None) {
        notReady_.clear();
    } else {
        notReady_ = AlarmText(alarm);
        if (state.reachable && !stateMessage_.empty()) notReady_ += " " + stateMessage_;
    }
    if (!failed_ && !notReady_.empty()) reason_ = notReady_;
}

int CupsPrinter::RoundReserve() const {
    bool onPaper = std::any_of(follows_.begin(), follows_.end(),
                               [](const CupsJobFollow& follow) { return !JobEnded(follow); });
    return onPaper ? kRoundRequests : 0;
}

CupsJobFollow* CupsPrinter::Followed(int jobId) {
    for (CupsJobFollow& follow : follows_) {
        if (follow.jobId == jobId && jobId != 0) return &follow;
    }
    return nullptr;
}

bool CupsPrinter::JobProgress(int jobId, PrinterJobProgress& progress) {
    CupsJobFollow* follow = Followed(jobId);
    if (follow == nullptr) return false;
    long long now = MonotonicMs();
    if (FollowDue(*follow, now) && TakeRequests(budget_, kRoundRequests, now)) {
        CupsJobReport report;
        if (Resolve()) report = AskCupsJob(server_, printerUri_, follow->jobId);
        // A broken connection is opened afresh at the next round.
        if (!report.reachable) DropServer();
        ApplyJobReport(*follow, report, now);
        if (report.reachable && report.queueExists) {
            // The round asked about the printer too: that answer is the status meanwhile.
            stateMessage_ = report.printerMessage;
            TakeStatus({true, report.printerState, report.acceptingJobs, report.printerReasons},
                       now);
        }
        if (JobEnded(*follow)) lastFollowMs_ = 0;  // the end of the run confirms it at once
    }
    progress = PrinterJobProgress{};
    progress.jobId = follow->jobId;
    progress.ended = JobEnded(*follow);
    progress.completed = follow->phase == JobPhase::Completed;
    progress.sheets = SheetsByNow(*follow, now);
    progress.sheetsReported = follow->sheets;
    progress.totalSheets = follow->totalSheets;
    progress.msPerSheet = follow->msPerSheet;
    if (follow->alarm != CupsAlarm::None) {
        progress.alarm = AlarmText(follow->alarm);
        progress.message = follow->message;
        // Also the reason of a run that ends for it.
        if (!failed_) {
            reason_ = progress.alarm;
            if (!progress.message.empty()) reason_ += " " + progress.message;
        }
    }
    return true;
}

// The document being handed over: what was sent is canceled, the rest goes nowhere.
bool CupsPrinter::CancelOpenDocument() {
    int id = jobOpen_ ? jobId_ : 0;
    pending_.clear();
    CloseJob();
    documentCanceled_ = true;
    return id == 0 ||
           (Resolve() && cupsCancelDestJob(server_, dest_, id) <= IPP_STATUS_OK_CONFLICTING);
}

// Canceled at the user's word: nothing the printer refused, nothing left to wait for.
bool CupsPrinter::CancelOnServer(int jobId) {
    if (!Resolve() || cupsCancelDestJob(server_, dest_, jobId) > IPP_STATUS_OK_CONFLICTING) {
        return false;
    }
    std::erase_if(watched_, [&](const WatchedJob& job) { return job.id == jobId; });
    if (CupsJobFollow* follow = Followed(jobId)) follow->phase = JobPhase::Canceled;
    return true;
}

bool CupsPrinter::CancelJob(int jobId) {
    if (jobId == 0) return inDocument_ && CancelOpenDocument();
    CupsJobFollow* follow = Followed(jobId);
    if (follow == nullptr || JobEnded(*follow)) return false;
    return CancelOnServer(jobId);
}

void CupsPrinter::CancelJobs() {
    if (inDocument_) CancelOpenDocument();
    std::vector<int> ids;
    for (const WatchedJob& job : watched_) ids.push_back(job.id);
    for (const CupsJobFollow& follow : follows_) {
        if (!JobEnded(follow) && std::find(ids.begin(), ids.end(), follow.jobId) == ids.end()) {
            ids.push_back(follow.jobId);
        }
    }
    // A job that is done by now cannot be canceled: the end of the run confirms it as usual.
    for (int id : ids) CancelOnServer(id);
}

void CupsPrinter::LeaveJobs() {
    // Jobs followed to their end are confirmed as usual; those on the printer, or waiting for
    // it, are left.
    leaveJobs_ = true;
    for (const CupsJobFollow& follow : follows_) {
        if (JobEnded(follow)) continue;
        for (auto job = watched_.begin(); job != watched_.end(); ++job) {
            if (job->id != follow.jobId) continue;
            left_.push_back({job->id, LeftJobText(*job)});
            watched_.erase(job);
            break;
        }
    }
}

}  // namespace

std::string RemoteServerName(std::string_view host, int port, int defaultPort) {
    if (host.empty() || host.starts_with('/')) return {};
    if (host == "localhost" && port == defaultPort) return {};
    std::string name(host);
    if (port != defaultPort) name += ":" + std::to_string(port);
    return name;
}

uint8_t CupsStatusByte(const CupsQueueState& state) {
    if (!state.reachable) return kIoError;
    uint8_t status = kNotBusy | kSelected;
    if (state.printerState == kIppPrinterStopped || !state.acceptingJobs) status &= ~kSelected;
    for (const std::string& reason : state.reasons) {
        std::string_view keyword = reason;
        std::string_view suffix = ReasonSuffix(keyword);
        // An empty tray is out of paper however it is reported: driverless printers say
        // media-empty-warning while they wait for paper.
        if (Contains(kPaperReasons, keyword)) {
            status |= kOutOfPaper;
            continue;
        }
        // Any other warning never stops the printer. Reports count for selection, since CUPS
        // backends announce an offline printer as offline-report, but not as faults.
        if (suffix == "-warning") continue;
        if (Contains(kNotSelectedReasons, keyword)) {
            status &= ~kSelected;
        } else if (suffix != "-report" &&
                   (suffix == "-error" || Contains(kFaultReasons, keyword))) {
            status |= kIoError;
        }
    }
    return status;
}

bool ParseCupsDestination(std::string_view spec, CupsDestination& destination, std::string& error) {
    destination = CupsDestination{};
    std::size_t question = spec.find('?');
    std::string_view queue = spec.substr(0, question);
    if (queue.starts_with("//")) {
        // //HOST[:PORT]/QUEUE: a server of its own.
        queue.remove_prefix(2);
        std::size_t slash = queue.find('/');
        std::string_view server = queue.substr(0, slash);
        queue = slash == std::string_view::npos ? std::string_view() : queue.substr(slash + 1);
        std::size_t colon = server.rfind(':');
        if (colon != std::string_view::npos && server.find(']', colon) == std::string_view::npos) {
            std::string_view digits = server.substr(colon + 1);
            int port = 0;
            for (char c : digits) {
                port = (c >= '0' && c <= '9' && port < 65536) ? port * 10 + (c - '0') : 65536;
            }
            if (digits.empty() || port < 1 || port > 65535) {
                error = "Bad port \"" + std::string(digits) + "\" in cups://HOST:PORT/QUEUE";
                return false;
            }
            destination.port = port;
            server = server.substr(0, colon);
        }
        if (server.starts_with('[') && server.ends_with(']')) {
            server = server.substr(1, server.size() - 2);
        }
        if (server.empty()) {
            error = "No server named in cups://HOST[:PORT]/QUEUE";
            return false;
        }
        destination.host = std::string(server);
    }
    destination.queue = std::string(queue);
    if (question == std::string_view::npos) return true;
    std::string_view options = spec.substr(question + 1);
    while (!options.empty()) {
        std::size_t amp = options.find('&');
        std::string_view option = options.substr(0, amp);
        options = amp == std::string_view::npos ? std::string_view() : options.substr(amp + 1);
        if (option == "format=text") {
            destination.format = CupsFormat::Text;
        } else if (option == "format=raw") {
            destination.format = CupsFormat::Raw;
        } else if (option == "format=auto") {
            destination.format = CupsFormat::Auto;
        } else if (SheetOptionResult sheet = ParseSheetOption(option, destination.sheet, error);
                   sheet != SheetOptionResult::Taken) {
            if (sheet == SheetOptionResult::NotSheetOption) {
                error = "Unknown option \"" + std::string(option) +
                        "\" (format=text, format=raw, format=auto, media=, orientation= or font=)";
            }
            return false;
        }
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> TextJobOptions(const CupsMedia& media,
                                                                const DocumentLayout& layout) {
    std::vector<std::pair<std::string, std::string>> options;
    if (!media.name.empty()) options.emplace_back("media", media.name);
    options.emplace_back("wrap", "false");
    double printableHeight = Points(media.length - media.top - media.bottom);
    double printableWidth = Points(media.width - media.left - media.right);
    if (media.length > 0 && media.width > 0) {
        options.emplace_back("page-left", PointsText(media.left));
        options.emplace_back("page-right", PointsText(media.right));
        options.emplace_back("page-top", PointsText(media.top));
        options.emplace_back("page-bottom", PointsText(media.bottom));
    }
    // The filter needs two lines beyond the page length: the line end that follows each form
    // feed, and its own rounding.
    if (layout.pageLength > 0 && printableHeight > 0) {
        options.emplace_back("lpi", PerInch((layout.pageLength + 2) * 72.0 / printableHeight));
    }
    if (layout.lineWidth > 0 && printableWidth > 0) {
        options.emplace_back("cpi", PerInch(layout.lineWidth * 72.0 / printableWidth));
    }
    return options;
}

void AppendTextJobBytes(TextJobStream& stream, std::string_view bytes, std::string& out) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        auto b = static_cast<uint8_t>(c);
        if (stream.afterFormFeed) {
            const std::string& held = stream.heldLineEnd;
            if ((held.empty() && c == '\r') || (held == "\r" && c == '\n')) {
                stream.heldLineEnd += c;
                continue;
            }
            out += stream.heldLineEnd;
            stream.heldLineEnd.clear();
            stream.afterFormFeed = false;
        }
        if (c == '\f') stream.afterFormFeed = true;
        if (b >= 0x80 && SingleByteEncoding(stream.encoding)) {
            // Control bytes stay as they are: the filter acts on tabs, form feeds and line ends.
            AppendUtf8(out, ByteCharacters(stream.encoding)[b]);
        } else if (b >= 0x80) {
            // Lines arrive whole, so a character never spans two calls: a byte that starts no
            // well-formed character is one U+FFFD, as on the screen.
            int step;
            char32_t cp = DecodeUtf8(bytes.data() + i, bytes.data() + bytes.size(), step);
            if (cp == kReplacementChar && step == 1) {
                AppendUtf8(out, kReplacementChar);
            } else {
                out.append(bytes.data() + i, static_cast<std::size_t>(step));
            }
            i += static_cast<std::size_t>(step) - 1;
        } else {
            out += c;
        }
    }
}

PdfPageOptions CupsSheetOptions(const CupsMedia& media, const SheetChoice& choice) {
    constexpr double kDefaultMarginPt = 18;
    PdfPageOptions options;
    if (media.width > 0 && media.length > 0) {
        options.sheet = {Points(media.width), Points(media.length)};
        if (media.left > 0 || media.right > 0 || media.top > 0 || media.bottom > 0) {
            options.marginLeftPt = Points(media.left);
            options.marginRightPt = Points(media.right);
            options.marginTopPt = Points(media.top);
            options.marginBottomPt = Points(media.bottom);
        }
    }
    for (double* margin : {&options.marginLeftPt, &options.marginRightPt, &options.marginTopPt,
                           &options.marginBottomPt}) {
        if (*margin <= 0) *margin = kDefaultMarginPt;
    }
    options.landscape = choice.landscape;
    if (!choice.font.empty()) options.fontFamily = choice.font;
    return options;
}

PrinterPort* OpenCupsPrinter(std::string_view destination) {
    CupsDestination parsed;
    std::string error;
    ParseCupsDestination(destination, parsed, error);
    return new CupsPrinter(std::move(parsed), std::move(error));
}
