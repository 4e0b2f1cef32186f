// The key queue: codes come out once each, in the order typed, however many pass through it.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace {

TEST(KeyQueueTest, CodesComeOutOnceInOrderAcrossManyTurnsOfTheQueue) {
    FakePlatform fake;
    for (int i = 0; i < 300; ++i) fake.keys.Push(static_cast<uint8_t>(i % 251));
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(KeyPressed()) << i;
        ASSERT_TRUE(KeyPressed()) << i;  // asking again takes nothing
        ASSERT_EQ(ReadKey(), i % 251) << i;
    }
    EXPECT_FALSE(KeyPressed());
}

TEST(KeyQueueTest, AnExtendedKeyIsReadAsItsTwoCodes) {
    FakePlatform fake;
    fake.keys.PushExtended(kScanDown);
    fake.keys.Push('y');
    EXPECT_EQ(ReadKey(), 0);
    ASSERT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), kScanDown);
    EXPECT_EQ(ReadKey(), 'y');
    EXPECT_FALSE(KeyPressed());
}

}  // namespace
