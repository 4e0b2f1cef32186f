// The spooler's end stage.
#pragma once

// The end stage shared by the normal end and a confirmed quit, after the caller has closed the
// windows: cursor shown, screen cleared, break handling back, the user's screen restored when
// SaveScreen is on, exit code 0.
[[noreturn]] void FinishRun();
