// Key input: extended keys joined into one code, letters upper-cased, the Yes/No answer.
#include "common/key_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "support/fakes.h"

namespace {

TEST(KeyInputTest, ReadCommandKeyJoinsExtendedKeysAndUpperCasesLetters) {
    FakePlatform fake;
    ScriptedKeys& keys = fake.keys;
    const struct {
        std::vector<uint8_t> codes;
        uint8_t expected;
    } cases[] = {
        {{'a'}, 'A'},
        {{'z'}, 'Z'},
        {{'Q'}, 'Q'},
        {{'+'}, '+'},
        {{'{'}, '{'},
        {{0, 59}, 187},
        {{0, kScanUp}, 200},
        {{0, kScanDown}, 208},
        {{0, 'p'}, 128 + 'p'},  // a scan code is never upper-cased
        {{0}, 0},               // a lone 0 stays 0
    };
    for (const auto& c : cases) {
        for (uint8_t code : c.codes) keys.Push(code);
        EXPECT_EQ(ReadCommandKey(), c.expected) << "first code " << int(c.codes[0]);
        EXPECT_EQ(keys.Remaining(), 0u);
    }
}

TEST(KeyInputTest, ReadYesNoSkipsOtherKeysAndTakesEitherCase) {
    FakePlatform fake;
    fake.keys.PushText("x\ry");
    EXPECT_EQ(ReadYesNo(), 'Y');
    fake.keys.PushExtended(kScanDown);
    fake.keys.PushText("n");
    EXPECT_EQ(ReadYesNo(), 'N');
    EXPECT_EQ(fake.keys.Remaining(), 0u);
}

}  // namespace
