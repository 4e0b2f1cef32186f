// The document queue: QueueEntry records with their settings snapshot, filled at start-up.
#pragma once

#include <cstdint>
#include <string_view>

#include "queue/node_list.h"

inline constexpr int kMaxQueuedDocuments = 100;
inline constexpr int kQueueTextMax = 255;

// Fixed-size so that the node list can hold byte copies.
struct QueueEntry {
    double PrintTime = 0;   // minutes
    uint32_t FileTime = 0;  // packed DOS date and time
    int32_t FileSize = 0;
    char Dir[kQueueTextMax + 1] = {};   // with its trailing "/"
    char Name[kQueueTextMax + 1] = {};
    int16_t PageLength = 0;
    int16_t PageWidth = 0;
    int16_t LeftMargin = 0;
    uint8_t PageNumbers = 0;
    uint8_t DateTimeStamp = 0;
    uint8_t PageHeaders = 0;
    uint8_t DuplicatesAllowed = 0;
    uint8_t WatchEdge = 0;
    int16_t Number = 0;
    uint8_t IndexPosition = 0;
    uint8_t IndexPage = 0;
};

extern NodeList DocumentQueue;

void InitQueue();
void QueueFileSpec(std::string_view spec);
bool NameQueued(std::string_view name);
void TakeNextDocument();
void DropNextDocument();
int32_t QueueSizeFigure();
