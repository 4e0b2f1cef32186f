// The document print loop: scan once, then print copy by copy with the status fields current.
#pragma once

#include <cstdint>

inline constexpr uint16_t kDocumentBufferSize = 5120;

void ResetPrintCounters();
void ScanDocument();
void PrintDocumentCopy();
void ClearDocumentStatus();
void IncreaseCopies();
void DecreaseCopies();
void ShowScrollRate();
void AdvanceProgressBar(double percent);
[[noreturn]] void ReportFatalError(int code);
// "ERROR: ..." message of a fatal code ("Unknown error code" for others).
const char* FatalErrorMessage(int code);
