// qssetup: the questions for the user's defaults and the writing of QSCONFIG.CFG.
#pragma once

#include <cstdint>
#include <string>

// "Y" for 1, "N" for any other value.
std::string YesNoLetter(uint8_t flag);
// Reads Y, N or Enter (keeps `current`) at the cursor and echoes the letter; other keys beep.
uint8_t AskYesNo(uint8_t current);
// Reads a decimal entry at the cursor until Enter. An empty entry keeps `current` without a
// range test; an entry outside low..high is refused with a beep and erased.
int16_t AskNumber(int16_t current, int16_t low, int16_t high);

// Where the answers are written: QSCONFIG.CFG in the current directory, or in the per-user
// place (UserConfigDir), created when missing.
enum class SetupTarget { CurrentDirectory, User };

// The whole utility from the configuration search to the restored screen; the exit code.
// The caller has started the session and ends the program with the code.
int RunSetup(SetupTarget target = SetupTarget::CurrentDirectory);
