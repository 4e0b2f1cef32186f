// The advisory lock that keeps another program's lines out of a document written to a file or a
// device.
#include "printer/printer_lock.h"

#include <sys/file.h>

#include <cerrno>

bool TryLockDescriptor(int fd, bool& locked) {
    if (locked || fd < 0) return true;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        locked = true;
        return true;
    }
    // Only another holder is a reason to wait; a file system without locks prints as before.
    return errno != EWOULDBLOCK;
}

void UnlockDescriptor(int fd, bool& locked) {
    if (!locked) return;
    locked = false;
    if (fd >= 0) flock(fd, LOCK_UN);
}
