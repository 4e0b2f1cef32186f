// Information windows (memory, user settings) and the Yes/No rendering of a flag.
#include "screen/info_windows.h"

std::string YesNoText(uint8_t flag) { return flag == 1 ? "Yes" : "No "; }
