// The document queue: QueueEntry records with their settings snapshot, filled at start-up.
#include "queue/document_queue.h"

#include <cstring>
#include <string>

#include "common/text.h"
#include "platform/files.h"
#include "platform/kit/kit.h"
#include "settings/settings.h"

NodeList DocumentQueue;

namespace {

constexpr int32_t kEntryQueueBytes = 124;
constexpr int32_t kQueueHeaderBytes = 14;

// Fields that do not fit the record are refused rather than cut: a cut name opens another file.
bool CopyText(char (&field)[kQueueTextMax + 1], std::string_view text) {
    if (text.size() > kQueueTextMax) return false;
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

}  // namespace

void InitQueue() {
    ListFreeAll(DocumentQueue);
    ListInit(DocumentQueue);
}

void QueueFileSpec(std::string_view spec) {
    // No file name holds a NUL byte; the system calls would see only the part before it.
    if (spec.find('\0') != std::string_view::npos) return;
    std::string expanded = ExpandPath(spec);
    std::string dir = ResolveCaseBlind(SplitPath(expanded).Dir);
    if (dir.empty() || dir.back() != '/') dir += '/';

    QueueEntry entry;
    if (!CopyText(entry.Dir, dir)) return;
    for (const DirEntry& found : SearchDirectory(expanded)) {
        if (gRun.QueueCount >= kMaxQueuedDocuments) break;
        if (!CopyText(entry.Name, found.Name)) continue;
        entry.PrintTime = gSettings.PrinterCps > 0
                              ? static_cast<double>(found.FileSize) / gSettings.PrinterCps / 60.0
                              : 0.0;
        entry.FileTime = found.FileTime;
        entry.FileSize = found.FileSize;
        entry.PageLength = gSettings.PageLength;
        entry.PageWidth = gSettings.PageWidth;
        entry.LeftMargin = gSettings.LeftMargin;
        entry.PageNumbers = gSettings.PageNumbers;
        entry.DateTimeStamp = gSettings.DateTimeStamp;
        entry.PageHeaders = gSettings.PageHeaders;
        entry.DuplicatesAllowed = gSettings.DuplicatesAllowed;
        entry.WatchEdge = gSettings.WatchEdge;
        entry.Number = gRun.QueueCount;
        entry.IndexPosition = 0;
        entry.IndexPage = 0;
        if (gSettings.DuplicatesAllowed != 0 || !NameQueued(entry.Name)) {
            ++gRun.QueueCount;
            ListAppendRecord(DocumentQueue, entry);
        }
    }
    ListGoTo(ListFirst(DocumentQueue));
}

bool NameQueued(std::string_view name) {
    QueueEntry entry;
    bool found = false;
    ListGoTo(ListFirst(DocumentQueue));
    while (DocumentQueue.HasCurrent) {
        NodeRead(ListCurrent(DocumentQueue), &entry);
        if (name == entry.Name) {
            found = true;
            break;
        }
        ListGoTo(NodeNext(ListCurrent(DocumentQueue)));
    }
    ListGoTo(ListFirst(DocumentQueue));
    return found;
}

void TakeNextDocument() {
    // A list that was never positioned reports a cursor although it has no node.
    ListNode* node = ListCurrent(DocumentQueue);
    if (!DocumentQueue.HasCurrent || node == nullptr) return;
    --gRun.QueueCount;
    QueueEntry entry;
    NodeRead(node, &entry);

    gRun.PrintTimeEstimate = entry.PrintTime;
    gRun.DocumentDir = entry.Dir;
    gRun.DocumentName = entry.Name;
    gRun.DocumentSize = entry.FileSize;
    gRun.DocumentSizeText = CommaText(entry.FileSize);
    gRun.DocumentDateText = FileDateText(entry.FileTime);

    gSettings.PageLength = entry.PageLength;
    gSettings.PageWidth = entry.PageWidth;
    gSettings.LeftMargin = entry.LeftMargin;
    gSettings.PageNumbers = entry.PageNumbers;
    gSettings.DateTimeStamp = entry.DateTimeStamp;
    gSettings.PageHeaders = entry.PageHeaders;
    gSettings.DuplicatesAllowed = entry.DuplicatesAllowed;
    gSettings.WatchEdge = entry.WatchEdge;

    ListGoTo(NodeNext(node));
    ListDelete(node);

    ScreenWrite(5, 15, 14, PadLeft(IntText(gRun.QueueCount), 4, ' '));
    ScreenWrite(9, 38, 15, PadRight(gRun.DocumentName, 12, ' '));
    ScreenWrite(9, 53, 10, PadRight(gRun.DocumentSizeText, 8, ' '));
    ScreenWrite(9, 64, 11, gRun.DocumentDateText);
}

void DropNextDocument() {
    ListNode* node = ListCurrent(DocumentQueue);
    if (!DocumentQueue.HasCurrent || node == nullptr) return;
    --gRun.QueueCount;
    ListGoTo(NodeNext(node));
}

int32_t QueueSizeFigure() {
    if (gRun.QueueCount == 0) return kEntryQueueBytes + kQueueHeaderBytes;
    return gRun.QueueCount * kEntryQueueBytes + kQueueHeaderBytes;
}
