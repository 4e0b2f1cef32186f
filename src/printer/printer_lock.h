// The advisory lock that keeps another program's lines out of a document written to a file or a
// device.
#pragma once

// Takes the exclusive lock on `fd` without waiting. True when it is held now or the file system
// has no locks (the output goes on as before); false only while another program holds it.
bool TryLockDescriptor(int fd, bool& locked);
// Lets other programs have it again; nothing when `locked` is false.
void UnlockDescriptor(int fd, bool& locked);
