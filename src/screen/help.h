// The help menu and its pages.
#pragma once

#include <cstdint>

void ShowHelpMenu();
void ShowHelpPage(uint8_t key);
void OpenHelpPageWindow(int lines, const char* title);
