// The main screen's status fields: where each one is and its usual attribute, for every area
// that writes one.
#pragma once

#include <cstdint>
#include <string_view>

struct StatusField {
    int Row;
    int Col;
    uint8_t Attr;  // the attribute most writers use; a writer that differs passes its own
};

inline constexpr StatusField kOutputField{5, 4, 14};       // "Printer" / "Screen "
inline constexpr StatusField kQueueCountField{5, 15, 3};   // 4 columns
inline constexpr StatusField kPageModeField{5, 24, 14};    // 8 columns
inline constexpr StatusField kPrintTimeField{5, 35, 15};   // 8 columns, then "min."
inline constexpr StatusField kScrollRateField{5, 51, 14};  // 9 columns
inline constexpr StatusField kSensorField{5, 66, 14};      // "On " / "Off"
inline constexpr StatusField kCopiesField{5, 76, 15};      // 2 columns
inline constexpr StatusField kPagesLeftField{9, 5, 3};     // 4 columns
inline constexpr StatusField kPercentField{9, 13, 15};     // 3 columns, then "%"
inline constexpr StatusField kProgressBarField{9, 20, 2};  // "[     │     ]"; marks in 14
inline constexpr StatusField kDocumentNameField{9, 38, 15};
inline constexpr StatusField kDocumentSizeField{9, 53, 10};
inline constexpr StatusField kDocumentDateField{9, 64, 11};
inline constexpr StatusField kNextNameField{10, 38, 7};
inline constexpr StatusField kNextSizeField{10, 53, 10};
inline constexpr StatusField kNextDateField{10, 64, 11};

void WriteStatusField(const StatusField& field, std::string_view text);
void WriteStatusField(const StatusField& field, uint8_t attr, std::string_view text);
