// The help menu and its pages.
#pragma once

#include "platform/key.h"

void ShowHelpMenu();
void ShowHelpPage(Key key);
void OpenHelpPageWindow(int lines, const char* title);
