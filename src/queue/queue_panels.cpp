// The next-document row of the main screen.
#include "queue/queue_panels.h"

#include "common/screen_layout.h"
#include "common/text.h"
#include "common/text_width.h"
#include "platform/kit/kit.h"
#include "queue/document_queue.h"
#include "settings/settings.h"

void ShowNextPanel() {
    // A cleared HasCurrent counts as an empty queue even when Current still points at a node, as
    // it does after the last document is taken.
    ListNode* next = DocumentQueue.HasCurrent ? ListCurrent(DocumentQueue) : nullptr;
    if (next == nullptr) {
        gRun.NextName.clear();
        gRun.NextSizeText.clear();
        // Nine blanks stand in for the date.
        gRun.NextDateText = std::string(9, ' ');
        // The blanks reach column 79 and so also cover the " - Next" label.
        WriteStatusField(kNextNameField, 2, PadRight("Que Empty", 42, ' '));
        return;
    }
    QueueEntry entry;
    NodeRead(next, &entry);
    // Copies Name up to its NUL; the entry is a byte copy of the queued record.
    gRun.NextName = entry.Name;
    gRun.NextSizeText = SizeFieldText(entry.FileSize, 8);
    gRun.NextDateText = FileDateText(entry.FileTime);
    TextEncoding nameEncoding = NameEncoding(gRun.NextName);
    // Padding uses the name's own encoding, so the field keeps 12 columns.
    WriteStatusField(kNextNameField, PadRight(gRun.NextName, 12, ' ', nameEncoding), nameEncoding);
    WriteStatusField(kNextSizeField, PadRight(gRun.NextSizeText, 8, ' '));
    WriteStatusField(kNextDateField, gRun.NextDateText);
}
