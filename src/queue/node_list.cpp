// NodeList: heap nodes holding copies of records, and a cursor.
#include "queue/node_list.h"

#include <cstring>
#include <new>

namespace {

char* Payload(ListNode* node) {
    return reinterpret_cast<char*>(node) + sizeof(ListNode);
}

const char* Payload(const ListNode* node) {
    return reinterpret_cast<const char*>(node) + sizeof(ListNode);
}

void ReleaseNode(ListNode* node) {
    std::size_t bytes = sizeof(ListNode) + node->Size;
    node->~ListNode();
    ::operator delete(static_cast<void*>(node), bytes);
}

}  // namespace

void ListInit(NodeList& list) {
    list.First = nullptr;
    list.Last = nullptr;
    list.Current = nullptr;
    list.HasCurrent = true;
}

void ListAppend(NodeList& list, const void* record, uint16_t size) {
    // Header and payload in one block; an exhausted heap ends the program in the new handler.
    void* block = ::operator new(sizeof(ListNode) + size);
    ListNode* node = new (block) ListNode{list.Last, nullptr, size};
    if (size > 0) std::memcpy(Payload(node), record, size);
    if (list.First == nullptr) {
        list.First = node;
    } else {
        list.Last->Next = node;
    }
    list.Last = node;
}

ListNode* ListFirst(NodeList& list) {
    return list.First;
}

ListNode* ListCurrent(NodeList& list) {
    return list.Current;
}

ListNode* NodeNext(ListNode* node) {
    return node->Next;
}

ListNode* NodePrev(ListNode* node) {
    return node->Prev;
}

void NodeRead(const ListNode* node, void* destination) {
    if (node->Size > 0) std::memcpy(destination, Payload(node), node->Size);
}

void ListGoTo(NodeList& list, ListNode* node) {
    list.HasCurrent = node != nullptr;
    if (node != nullptr) list.Current = node;
}

void ListDelete(NodeList& list, ListNode* node) {
    if (node == nullptr) {
        list.HasCurrent = false;
        return;
    }
    if (node->Prev != nullptr) node->Prev->Next = node->Next;
    if (node->Next != nullptr) node->Next->Prev = node->Prev;
    if (node == list.First) list.First = node->Next;
    if (node == list.Last) list.Last = node->Prev;
    // The cursor moves beside the deleted node wherever it stood: callers delete the cursor's
    // own node (the cursor steps on) or the one just before it (the cursor stays).
    list.Current = node->Next != nullptr ? node->Next : node->Prev;
    if (list.Current == nullptr) list.HasCurrent = false;
    ReleaseNode(node);
}

void ListFreeAll(NodeList& list) {
    ListNode* node = list.First;
    while (node != nullptr) {
        ListNode* next = node->Next;
        ReleaseNode(node);
        node = next;
    }
    ListInit(list);
}
