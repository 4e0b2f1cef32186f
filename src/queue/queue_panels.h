// The next-document row of the main screen.
#pragma once

void ShowNextPanel();
