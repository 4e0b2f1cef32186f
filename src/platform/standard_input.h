// Standard input as a document: copied to a private temporary file that every way out removes.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kStandardInputName[] = "(stdin)";

// True when standard input is a pipe or a regular file, the ways a document is handed to a
// command; a terminal or /dev/null is not one.
bool StandardInputIsDocumentSource();

struct SpooledInput {
    std::string Path;  // TMPDIR/qspool.XXXXXX/(stdin); empty on failure
    int64_t Size = 0;
    std::string Error;  // the reason, on failure
    // Ctrl-C stopped the copy: Path holds what was read so far.
    bool Interrupted = false;
};

// Copies standard input to its end into a new private directory under TMPDIR (else /tmp), so the
// document shows as "(stdin)". A long copy shows its progress on a terminal's standard error;
// Ctrl-C stops it (Interrupted); it fails rather than leave its file system nearly full. The copy
// is removed at exit, on a terminating signal and by RemoveSpooledInput. Afterwards standard input
// is the controlling terminal (/dev/tty), so keys come from the user, or /dev/null when there is
// none.
SpooledInput SpoolStandardInput();
// Removes the copy and its directory. Async-signal safe; harmless when there is none.
void RemoveSpooledInput();
