// The document queue: QueueEntry records with their settings snapshot, filled at start-up.
#include "queue/document_queue.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "printer/printer_port.h"
#include "settings/settings.h"

// The list's cursor stands on the next document to be taken; a cleared HasCurrent means nothing is
// left to take.
NodeList DocumentQueue;

namespace {

// The fixed part that QueueSizeFigure adds once to the per-entry bytes.
constexpr int32_t kQueueHeaderBytes = 14;

// The identities of the queued documents; a set, so that a long queue is not walked for each
// file added.
std::set<std::pair<uint64_t, uint64_t>> gQueuedFiles;

// Fields that do not fit the record are refused rather than cut: a cut name opens another file.
template <std::size_t N>
bool CopyText(char (&field)[N], std::string_view text) {
    // One byte must stay free for the terminating NUL, so Name (256 bytes) takes at most 255
    // characters.
    if (text.size() >= N) return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

void ReportSkipped(std::string_view name, std::string_view reason) {
    StderrWarning(name, reason);
    // Every report made through here is also counted, which gives the DocumentsSkipped total.
    ++gRun.DocumentsSkipped;
}

bool IsPattern(std::string_view spec) {
    std::size_t slash = spec.rfind('/');
    std::string_view last = slash == std::string_view::npos ? spec : spec.substr(slash + 1);
    return last.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

// Nodes are freed and the identity set is emptied together, so the duplicate test starts from the
// same empty queue.
void InitQueue() {
    ListFreeAll(DocumentQueue);
    ListInit(DocumentQueue);
    gQueuedFiles.clear();
}

void QueueFileSpec(std::string_view spec, int16_t pageWidth) {
    if (spec.empty()) return ReportSkipped("", std::strerror(ENOENT));
    // No file name holds a NUL byte; the system calls would see only the part before it.
    if (spec.find('\0') != std::string_view::npos) {
        // The name is reported only up to the NUL, as the system would have seen it.
        ReportSkipped(std::string(spec.substr(0, spec.find('\0'))), std::strerror(ENOENT));
        return;
    }
    std::string expanded = ExpandPath(spec);
    std::string dir = ResolveCaseBlind(SplitPath(expanded).Dir);
    // Ensures the stored Dir ends in '/', so that Dir followed by Name forms the file's path.
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::string problem;
    std::vector<DirEntry> found = SearchDirectory(expanded, &problem);
    // A spec that finds nothing is reported once with the search's reason; the loop below then has
    // nothing to walk.
    if (found.empty()) ReportSkipped(spec, problem);

    uint64_t printerDevice = 0, printerInode = 0;
    bool printerFile = PrinterFileIdentity(printerDevice, printerInode);
    bool pattern = IsPattern(spec);
    std::string_view typedDir = spec.substr(0, spec.rfind('/') + 1);
    QueueEntry entry;
    for (const DirEntry& file : found) {
        // A file a pattern found is named as the user would type it.
        std::string shown = pattern ? std::string(typedDir) + file.Name : std::string(spec);
        if (!file.Problem.empty()) {
            ReportSkipped(shown, file.Problem);
            continue;
        }
        if (printerFile && file.Device == printerDevice && file.Inode == printerInode) {
            ReportSkipped(shown, "Is the printer's output file");
            continue;
        }
        // The same entry is reused for every file; each field written below is overwritten for
        // each queued file, and if dir is too long every file of the spec is refused.
        if (!CopyText(entry.Dir, dir) || !CopyText(entry.Name, file.Name)) {
            ReportSkipped(shown, std::strerror(ENAMETOOLONG));
            continue;
        }
        // Duplicates are dropped silently and are not counted; the set is updated inside this
        // loop, so one spec that names the same file twice queues it once.
        if (gSettings.DuplicatesAllowed == 0 && DocumentQueued(file.Device, file.Inode)) continue;
        // A file beyond capacity counts both as left out and as skipped.
        if (gRun.QueueCount >= kMaxQueuedDocuments) {
            ++gRun.DocumentsLeftOut;
            ++gRun.DocumentsSkipped;
            continue;
        }
        // Minutes at the set speed: 12,000 bytes at 100 cps take 120 s, giving 2.0; a speed of
        // zero or less gives no estimate.
        entry.PrintTime = gSettings.PrinterCps > 0
                              ? static_cast<double>(file.FileSize) / gSettings.PrinterCps / 60.0
                              : 0.0;
        entry.FileTime = file.FileTime;
        entry.FileSize = file.FileSize;
        entry.Device = file.Device;
        entry.Inode = file.Inode;
        entry.Copies = gSettings.Copies;
        entry.PageLength = gSettings.PageLength;
        entry.PageWidth = pageWidth;
        entry.LeftMargin = gSettings.LeftMargin;
        entry.PageNumbers = gSettings.PageNumbers;
        entry.DateTimeStamp = gSettings.DateTimeStamp;
        entry.PageHeaders = gSettings.PageHeaders;
        entry.DuplicatesAllowed = gSettings.DuplicatesAllowed;
        entry.WatchEdge = gSettings.WatchEdge;
        // The count before this file is added; the queue view matches page entries to queue nodes
        // by this field.
        entry.Number = gRun.QueueCount;
        entry.IndexPosition = 0;
        entry.IndexPage = 0;
        ++gRun.QueueCount;
        ListAppendRecord(DocumentQueue, entry);
        gQueuedFiles.insert({file.Device, file.Inode});
    }
    // After each spec the cursor goes back to the first node, so the next document taken is the
    // earliest queued.
    ListGoTo(DocumentQueue, ListFirst(DocumentQueue));
}

bool DocumentQueued(uint64_t device, uint64_t inode) {
    return gQueuedFiles.contains({device, inode});
}

void TakeNextDocument(PrintJob& job) {
    // A list that was never positioned reports a cursor although it has no node.
    ListNode* node = ListCurrent(DocumentQueue);
    // Both tests are needed: a cursor that stepped past the end keeps its old node but has
    // HasCurrent cleared.
    if (!DocumentQueue.HasCurrent || node == nullptr) return;
    --gRun.QueueCount;
    QueueEntry entry;
    NodeRead(node, &entry);

    // A fresh record: only the page header and where the printer stands carry over.
    PrintJob next;
    next.PageHeaderText = std::move(job.PageHeaderText);
    next.PageHeaderEncoding = job.PageHeaderEncoding;
    next.PrinterAtSheetTop = job.PrinterAtSheetTop;
    next.DocumentEncodingChoice = gRun.DocumentEncodingChoice;
    next.PrintTimeEstimate = entry.PrintTime;
    next.DocumentDir = entry.Dir;
    next.DocumentName = entry.Name;
    next.DocumentSizeText = SizeFieldText(entry.FileSize, 8);
    next.DocumentDateText = FileDateText(entry.FileTime);
    // Replacing the whole job resets every other per-document field to its default.
    job = std::move(next);

    // From here on the global settings describe this document, not the last one queued.
    gSettings.Copies = entry.Copies;
    gSettings.PageLength = entry.PageLength;
    gSettings.PageWidth = entry.PageWidth;
    gSettings.LeftMargin = entry.LeftMargin;
    gSettings.PageNumbers = entry.PageNumbers;
    gSettings.DateTimeStamp = entry.DateTimeStamp;
    gSettings.PageHeaders = entry.PageHeaders;
    gSettings.DuplicatesAllowed = entry.DuplicatesAllowed;
    gSettings.WatchEdge = entry.WatchEdge;

    // The cursor steps on before the delete. When this was the last node, ListGoTo clears
    // HasCurrent, and ListDelete then moves Current to the previous node without setting
    // HasCurrent again, so the queue reads as empty.
    ListGoTo(DocumentQueue, NodeNext(node));
    ListDelete(DocumentQueue, node);

    // Refreshes the count shown so that it matches the decrement above.
    WriteStatusField(kQueueCountField, 14, PadLeft(IntText(gRun.QueueCount), 4, ' '));
    ShowDocumentFields(job);
}

void ShowDocumentFields(const PrintJob& job) {
    TextEncoding nameEncoding = NameEncoding(job.DocumentName);
    WriteStatusField(kDocumentNameField, PadRight(job.DocumentName, 12, ' ', nameEncoding),
                     nameEncoding);
    WriteStatusField(kDocumentSizeField, PadRight(job.DocumentSizeText, 8, ' '));
    WriteStatusField(kDocumentDateField, job.DocumentDateText);
    WriteStatusField(kCopiesField, PadRight(IntText(gSettings.Copies), 2, ' '));
}

// Moves the cursor past the next document without reading it and counts it as removed.
void DropNextDocument() {
    ListNode* node = ListCurrent(DocumentQueue);
    if (!DocumentQueue.HasCurrent || node == nullptr) return;
    --gRun.QueueCount;
    ++gRun.DocumentsRemoved;
    ListGoTo(DocumentQueue, NodeNext(node));
}

int32_t QueueSizeFigure() {
    // An empty queue is still sized as one entry: 0 documents give kQueueEntryBytes + 14, and 3
    // give 3 × kQueueEntryBytes + 14.
    if (gRun.QueueCount == 0) return kQueueEntryBytes + kQueueHeaderBytes;
    return gRun.QueueCount * kQueueEntryBytes + kQueueHeaderBytes;
}
