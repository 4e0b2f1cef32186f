// The document queue: QueueEntry records with their settings snapshot, filled at start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "queue/node_list.h"
#include "settings/settings.h"

inline constexpr int kMaxQueuedDocuments = 9999;
inline constexpr int kQueueTextMax = 255;  // a file name (NAME_MAX)
inline constexpr int kQueueDirMax = 1023;  // a directory, with its trailing "/"

// Fixed-size so that the node list can hold byte copies.
struct QueueEntry {
    double PrintTime = 0;   // minutes
    uint32_t FileTime = 0;  // packed DOS date and time
    int64_t FileSize = 0;
    char Dir[kQueueDirMax + 1] = {};  // with its trailing "/"
    char Name[kQueueTextMax + 1] = {};
    uint64_t Device = 0;  // with Inode, the file's identity: the duplicate test
    uint64_t Inode = 0;
    int16_t Copies = 1;
    int16_t PageLength = 0;
    int16_t PageWidth = 0;
    int16_t LeftMargin = 0;
    uint8_t PageNumbers = 0;
    uint8_t DateTimeStamp = 0;
    uint8_t PageHeaders = 0;
    uint8_t DuplicatesAllowed = 0;
    uint8_t WatchEdge = 0;
    int16_t Number = 0;
    uint16_t IndexPosition = 0;
    uint16_t IndexPage = 0;
};

// What one queued document takes on the heap: its list node and its entry.
inline constexpr int32_t kQueueEntryBytes = sizeof(ListNode) + sizeof(QueueEntry);

extern NodeList DocumentQueue;

void InitQueue();
// Queues the files a document word names, with the settings snapshot and the page width given. Each
// named file that is not queued (missing, unreadable, a directory, the printer's own file, a
// pattern matching nothing) is reported on standard error and counted in DocumentsSkipped;
// files past the queue's capacity are counted in DocumentsLeftOut as well.
void QueueFileSpec(std::string_view spec, int16_t pageWidth);
// The duplicate test: the same file, however it was named.
bool DocumentQueued(uint64_t device, uint64_t inode);
// Fills the job with the next queued document and restores the settings it was queued with.
void TakeNextDocument(PrintJob& job);
// The document's name, size and date and the copies set in the status window.
void ShowDocumentFields(const PrintJob& job);
void DropNextDocument();
int32_t QueueSizeFigure();
