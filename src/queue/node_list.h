// NodeList: a doubly linked list of heap nodes holding copies of records, with a cursor and
// the "selected list" that ListGoTo and ListDelete act on.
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
ListNode* ListSelect(NodeList& list, ListNode* node);
ListNode* NodeNext(ListNode* node);
ListNode* NodePrev(ListNode* node);
void NodeRead(const ListNode* node, void* destination);
void ListGoTo(ListNode* node);
void ListDelete(ListNode* node);
void ListFreeAll(NodeList& list);

// Typed helpers over the byte copies (records must be trivially copyable).
template <typename T>
void ListAppendRecord(NodeList& list, const T& record) {
    ListAppend(list, &record, static_cast<uint16_t>(sizeof(T)));
}
