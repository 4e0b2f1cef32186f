// Node list: appending, walking, the list each step acts on and where deletion leaves the cursor.
#include "queue/node_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fixed-size payload: ListAppendRecord copies it into the node, and NodeRead copies it back out.
struct Record {
    int Id;
    char Text[12];
};

// Reads the payload into a zeroed Record so that only the id is compared.
int IdOf(ListNode* node) {
    Record r{};
    NodeRead(node, &r);
    return r.Id;
}

// Each test starts with an initialised empty list and frees every node at the end, including lists
// a case rebuilt.
class NodeListTest : public ::testing::Test {
  protected:
    void SetUp() override { ListInit(list_); }
    void TearDown() override { ListFreeAll(list_); }

    void AppendIds(std::initializer_list<int> ids) {
        for (int id : ids) ListAppendRecord(list_, Record{id, "x"});
    }
    // Index 0 is the first node; it takes index steps along NodeNext.
    ListNode* Node(int index) {
        ListNode* node = ListFirst(list_);
        while (index-- > 0) node = NodeNext(node);
        return node;
    }
    // Ids forward and backward: both link chains must agree.
    std::vector<int> Forward() {
        std::vector<int> ids;
        // Builds the ids from the raw Next links, then from Last along Prev, inserting at the
        // front; a broken link in either chain shows as a mismatch.
        for (ListNode* n = list_.First; n != nullptr; n = n->Next) ids.push_back(IdOf(n));
        std::vector<int> back;
        for (ListNode* n = list_.Last; n != nullptr; n = n->Prev)
            back.insert(back.begin(), IdOf(n));
        EXPECT_EQ(ids, back);
        return ids;
    }

    NodeList list_;
};

// Stepping past the last node clears HasCurrent but leaves Current on that node, so ListGoTo on
// Current sets the flag again and walks back.
TEST_F(NodeListTest, WalkForwardAndBack) {
    AppendIds({1, 2, 3});
    ListGoTo(list_, ListFirst(list_));
    EXPECT_TRUE(list_.HasCurrent);
    std::vector<int> seen;
    while (list_.HasCurrent) {
        seen.push_back(IdOf(ListCurrent(list_)));
        ListGoTo(list_, NodeNext(ListCurrent(list_)));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(list_.HasCurrent);
    EXPECT_EQ(list_.Current, list_.Last);  // the cursor stays on the last node visited

    seen.clear();
    ListGoTo(list_, ListCurrent(list_));
    while (list_.HasCurrent) {
        seen.push_back(IdOf(ListCurrent(list_)));
        ListGoTo(list_, NodePrev(ListCurrent(list_)));
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list_.Current, list_.First);
}

TEST_F(NodeListTest, AppendCopiesAndLeavesTheCursor) {
    // The node is appended with Current still null: appending never moves the cursor.
    EXPECT_TRUE(list_.HasCurrent);  // true after ListInit although there is no node
    Record r{7, "seven"};
    ListAppendRecord(list_, r);
    EXPECT_EQ(list_.First, list_.Last);
    EXPECT_EQ(list_.First->Prev, nullptr);
    EXPECT_EQ(list_.First->Next, nullptr);
    EXPECT_EQ(list_.Current, nullptr);
    r.Id = 99;  // the node holds its own copy
    r.Text[0] = 'S';
    Record back{};
    NodeRead(list_.First, &back);
    EXPECT_EQ(back.Id, 7);
    EXPECT_STREQ(back.Text, "seven");

    // With the cursor on 7, appending 8 and 9 leaves it there.
    ListGoTo(list_, ListFirst(list_));
    AppendIds({8, 9});
    EXPECT_EQ(IdOf(list_.Current), 7);
    EXPECT_EQ(Forward(), (std::vector<int>{7, 8, 9}));

    // Payloads of any size, none included.
    ListAppend(list_, nullptr, 0);
    EXPECT_EQ(list_.Last->Size, 0);
    const char big[300] = "large";
    ListAppend(list_, big, sizeof big);
    char out[300];
    NodeRead(list_.Last, out);
    EXPECT_STREQ(out, "large");
}

// Whatever node the cursor stood on, it moves to the node after the deleted one, or to the one
// before when the last was deleted; for example, deleting id 4 with the cursor on id 1 leaves it
// on id 3.
TEST_F(NodeListTest, DeletionMovesTheCursorBesideTheDeletedNode) {
    struct Case {
        const char* name;
        int cursor;   // index the cursor stands on
        int deleted;  // index of the deleted node
        std::vector<int> remaining;
        int cursorId;  // 0 for none
        bool hasCurrent;
    };
    const Case cases[] = {
        {"first, cursor on second", 1, 0, {2, 3, 4}, 2, true},
        {"cursor's own node", 1, 1, {1, 3, 4}, 3, true},
        {"node before the cursor", 2, 1, {1, 3, 4}, 3, true},
        {"current last node", 3, 3, {1, 2, 3}, 3, true},
        {"last node, cursor on first", 0, 3, {1, 2, 3}, 3, true},
        {"node far from the cursor", 3, 0, {2, 3, 4}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListFreeAll(list_);
        AppendIds({1, 2, 3, 4});
        ListGoTo(list_, Node(c.cursor));
        ListDelete(list_, Node(c.deleted));
        EXPECT_EQ(Forward(), c.remaining);
        EXPECT_EQ(list_.First->Prev, nullptr);
        EXPECT_EQ(list_.Last->Next, nullptr);
        ASSERT_NE(list_.Current, nullptr);
        EXPECT_EQ(IdOf(list_.Current), c.cursorId);
        EXPECT_EQ(list_.HasCurrent, c.hasCurrent);
    }
}

// Stepping before the front clears the flag but leaves Current on id 1; deleting that node moves
// Current to id 2 while the flag stays false.
TEST_F(NodeListTest, DeletionKeepsAFalseFlagFalse) {
    AppendIds({1, 2, 3});
    ListGoTo(list_, ListFirst(list_));
    ListGoTo(list_, NodePrev(ListCurrent(list_)));  // a step past the front
    EXPECT_FALSE(list_.HasCurrent);
    ListDelete(list_, ListCurrent(list_));
    EXPECT_EQ(IdOf(list_.Current), 2);
    EXPECT_FALSE(list_.HasCurrent);
}

// With no neighbour left, First, Last and Current all become null and the flag is cleared.
TEST_F(NodeListTest, DeletingTheOnlyNodeEmptiesTheList) {
    AppendIds({1});
    ListGoTo(list_, ListFirst(list_));
    ListDelete(list_, ListCurrent(list_));
    EXPECT_EQ(list_.First, nullptr);
    EXPECT_EQ(list_.Last, nullptr);
    EXPECT_EQ(list_.Current, nullptr);
    EXPECT_FALSE(list_.HasCurrent);
}

// A null node given to ListDelete or ListGoTo only clears the flag: the cursor and the nodes stay
// as they were.
TEST_F(NodeListTest, NoneOnlyClearsTheFlag) {
    AppendIds({1, 2});
    ListGoTo(list_, ListFirst(list_));
    ListNode* before = list_.Current;
    ListDelete(list_, nullptr);
    EXPECT_FALSE(list_.HasCurrent);
    EXPECT_EQ(list_.Current, before);
    ListGoTo(list_, ListFirst(list_));
    ListGoTo(list_, nullptr);
    EXPECT_FALSE(list_.HasCurrent);
    EXPECT_EQ(list_.Current, before);
    EXPECT_EQ(Forward(), (std::vector<int>{1, 2}));
}

// Moving another list's cursor between steps changes nothing in this list; deleting from this list
// leaves the other's nodes alone.
TEST_F(NodeListTest, GoToAndDeleteActOnTheListTheyAreGiven) {
    NodeList other;
    ListInit(other);
    ListAppendRecord(other, Record{50, "o"});
    AppendIds({1, 2});

    ListGoTo(list_, ListFirst(list_));
    ListNode* otherFirst = ListFirst(other);
    // Reading another list between the steps changes nothing of either list's cursor.
    ListNode* second = NodeNext(ListCurrent(list_));
    ListGoTo(other, otherFirst);
    EXPECT_EQ(other.Current, otherFirst);
    EXPECT_EQ(IdOf(list_.Current), 1);

    ListDelete(list_, second);
    EXPECT_EQ(Forward(), (std::vector<int>{1}));
    EXPECT_EQ(other.First, otherFirst);
    ListFreeAll(other);
}

// On an empty list, FreeAll only re-initialises; after nodes are freed, the flag reads true again
// even if it was cleared before, and the list accepts new nodes.
TEST_F(NodeListTest, FreeAllReinitialises) {
    ListFreeAll(list_);  // empty list: only re-initialised
    EXPECT_TRUE(list_.HasCurrent);
    AppendIds({1, 2, 3});
    ListGoTo(list_, ListFirst(list_));
    ListGoTo(list_, nullptr);
    ListFreeAll(list_);
    EXPECT_EQ(list_.First, nullptr);
    EXPECT_EQ(list_.Last, nullptr);
    EXPECT_EQ(list_.Current, nullptr);
    EXPECT_TRUE(list_.HasCurrent);
    AppendIds({4});
    EXPECT_EQ(Forward(), (std::vector<int>{4}));
}

}  // namespace
