// The Queue View and Nuke: the waiting documents listed page by page, and dropping the next one.
#pragma once

void ConfirmNuke();
// Nuke's question, or with no next document the notice that there is none: true on Y.
bool AskNukeNext(bool anyNext);
// The next panel and the queue count once the next document is gone.
void ShowQueueAfterNuke();
void ShowQueueView();
