// What the user sees of the waiting documents: the next-document row, Nuke and the Queue View.
#pragma once

void ShowNextPanel();
void ConfirmNuke();
void ShowQueueView();
