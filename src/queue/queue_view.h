// The Queue View and Nuke: the waiting documents listed page by page, and dropping the next one.
#pragma once

void ConfirmNuke();
void ShowQueueView();
