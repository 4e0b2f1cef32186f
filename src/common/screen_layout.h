// The main screen's layout for every area that draws on it: the status fields, each with its
// place and usual attribute, and the places of the windows that recur.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/kit/cp437.h"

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

struct WindowPlace {
    int Row;
    int Col;
    int Rows;
    int Cols;
};

inline constexpr WindowPlace kStatusWindow{2, 1, 10, 80};
inline constexpr WindowPlace kTextViewWindow{12, 1, 12, 80};
inline constexpr WindowPlace kQuestionBox{16, 10, 3, 60};   // a one-line (Y/N) question
inline constexpr WindowPlace kFlagNoticeBox{9, 25, 3, 32};  // a one-line notice ("Headers ...")

void WriteStatusField(const StatusField& field, std::string_view text);
void WriteStatusField(const StatusField& field, uint8_t attr, std::string_view text);
// A field holding a file name: UTF-8 when the name is valid UTF-8 (NameEncoding).
void WriteStatusField(const StatusField& field, std::string_view text, TextEncoding encoding);
void OpenWindowAt(const WindowPlace& place, uint8_t textAttr, uint8_t frameAttr, int frameStyle,
                  int id);
