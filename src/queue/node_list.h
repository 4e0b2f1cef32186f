// NodeList: a doubly linked list of heap nodes holding copies of records, with a cursor.
#pragma once

#include <cstdint>

struct ListNode {
    ListNode* Prev;
    ListNode* Next;
    uint16_t Size;  // payload bytes follow the header
};

struct NodeList {
    bool HasCurrent = true;
    ListNode* First = nullptr;
    ListNode* Last = nullptr;
    ListNode* Current = nullptr;
};

void ListInit(NodeList& list);
void ListAppend(NodeList& list, const void* record, uint16_t size);
ListNode* ListFirst(NodeList& list);
ListNode* ListCurrent(NodeList& list);
ListNode* NodeNext(ListNode* node);
ListNode* NodePrev(ListNode* node);
void NodeRead(const ListNode* node, void* destination);
// Moves the list's cursor to the node; none (a step past either end) only clears HasCurrent.
void ListGoTo(NodeList& list, ListNode* node);
// Unlinks and releases a node of the list; the cursor moves beside it. None only clears
// HasCurrent.
void ListDelete(NodeList& list, ListNode* node);
void ListFreeAll(NodeList& list);

// Typed helpers over the byte copies (records must be trivially copyable).
template <typename T>
void ListAppendRecord(NodeList& list, const T& record) {
    ListAppend(list, &record, static_cast<uint16_t>(sizeof(T)));
}
