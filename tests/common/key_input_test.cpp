// Key input: special keys read whole, letters upper-cased, the Yes/No answer.
#include "common/key_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/fakes.h"

namespace {

TEST(KeyInputTest, ReadCommandKeyTakesSpecialKeysWholeAndUpperCasesLetters) {
    FakePlatform fake;
    ScriptedKeys& keys = fake.keys;
    const struct {
        std::vector<uint8_t> codes;
        const char* typed;  // UTF-8, when the case types it rather than giving bare codes
        Key expected;
    } cases[] = {
        {{'a'}, nullptr, CharacterKey('A')},
        {{'z'}, nullptr, CharacterKey('Z')},
        {{'Q'}, nullptr, CharacterKey('Q')},
        {{'+'}, nullptr, CharacterKey('+')},
        {{'{'}, nullptr, CharacterKey('{')},
        {{0, 59}, nullptr, kKeyF1},
        {{0, kScanUp}, nullptr, kKeyUp},
        {{0, kScanDown}, nullptr, kKeyDown},
        {{0, 'p'}, nullptr, SpecialKey('p')},  // a scan code is never upper-cased
        {{0}, nullptr, ControlKey(0)},         // a lone 0 is no special key
        {{3}, nullptr, kKeyCtrlC},
        {{27}, nullptr, kKeyEsc},
        // Typed characters stay characters whatever their byte: no Up, Down or Ctrl-C.
        {{}, "╚", CharacterKey(200)},
        {{}, "╨", CharacterKey(208)},
        {{}, "♥", CharacterKey(3)},
        {{}, "é", CharacterKey(130)},   // a letter outside a-z keeps its case
        {{}, "€x", CharacterKey('X')},  // a character code page 437 lacks is passed over
    };
    for (const auto& c : cases) {
        for (uint8_t code : c.codes) keys.Push(code);
        if (c.typed != nullptr) keys.PushTyped(c.typed);
        EXPECT_EQ(ReadCommandKey(), c.expected)
            << (c.typed ? c.typed : "first code " + std::to_string(c.codes[0]));
        EXPECT_EQ(keys.Remaining(), 0u);
    }
}

TEST(KeyInputTest, ReadTypedKeyGivesTheCharacterOfEveryKeyThatTypesOne) {
    FakePlatform fake;
    fake.keys.PushTyped("╨€");
    fake.keys.PushExtended(kScanDown);
    fake.keys.Push(kKeyEnter);
    const struct {
        Key code;
        char32_t ch;
    } expected[] = {{CharacterKey(208), U'╨'}, {Key{}, U'€'}, {kKeyDown, 0}, {kKeyEnter, 0}};
    for (const auto& e : expected) {
        TypedKey key = ReadTypedKey();
        EXPECT_EQ(key.Code, e.code);
        EXPECT_EQ(key.Char, e.ch);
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
