// Command keys: the dispatcher that runs once per printed line, and its own small commands.
#pragma once

#include <cstdint>

inline constexpr uint8_t kCommandF1 = 128 + 59;
inline constexpr uint8_t kCommandUp = 128 + 72;
inline constexpr uint8_t kCommandPgUp = 128 + 73;
inline constexpr uint8_t kCommandDown = 128 + 80;
inline constexpr uint8_t kCommandPgDn = 128 + 81;

uint8_t ReadCommandKey();
void PollCommandKey();
void PauseOutput();
void ConfirmAbort();
void ConfirmQuit();
void ToggleOutput();
bool ToggleHeaderOverride();
