// Tiny fakes at the platform boundary for unit tests.
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/kit/cp437.h"
#include "platform/kit/kit.h"
#include "platform/kit/unicode.h"

void ScriptedKeys::PushText(std::string_view text) {
    for (char c : text) Push(static_cast<uint8_t>(c));
}

// Each UTF-8 character becomes one code and one typed character, kept in step.
void ScriptedKeys::PushTyped(std::string_view utf8) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    while (p < end) {
        int step;
        char32_t ch = DecodeUtf8(p, end, step);
        p += step;
        int code = UnicodeToCp437(ch);
        // A negative result (no code-page-437 code) is pushed as code 0 paired with the character,
        // which ReadCodeAndChar then reports as kNoPcCode.
        codes_.push_back(static_cast<uint8_t>(code < 0 ? 0 : code));
        typed_.push_back(ch);
    }
}

// A special key becomes 0 then its scan code, a character key gets its code-page-437 character,
// and the other kinds push their code bare.
void ScriptedKeys::Push(Key key) {
    switch (key.Kind) {
        case KeyKind::Special:
            PushExtended(key.Code);
            break;
        case KeyKind::Character:
            codes_.push_back(key.Code);
            typed_.push_back(kCp437ToUnicode[key.Code]);
            break;
        case KeyKind::Control:
        case KeyKind::None:
            Push(key.Code);
            break;
    }
}

void PrintTo(const Key& key, std::ostream* os) {
    // The order of kKinds must match the KeyKind values.
    static const char* const kKinds[] = {"none", "character", "control", "special"};
    *os << kKinds[static_cast<int>(key.Kind)] << ' ' << static_cast<int>(key.Code);
}

uint8_t ScriptedKeys::ReadCode() {
    if (codes_.empty()) {
        ADD_FAILURE() << "a key was read but the script has none left";
        // After more than 1000 reads past the end, the run is aborted rather than left waiting
        // forever.
        if (++overReads_ > 1000) {
            std::fprintf(stderr, "key script exhausted: the code under test keeps waiting\n");
            std::abort();
        }
        return 27;
    }
    uint8_t code = codes_.front();
    codes_.pop_front();
    // typed_ is popped together with codes_ so the two stay aligned.
    typed_.pop_front();
    return code;
}

int ScriptedKeys::ReadCodeAndChar(char32_t& ch) {
    // The character is taken before ReadCode pops it; a bare 0, such as an extended-key prefix,
    // stays 0.
    ch = typed_.empty() ? 0 : typed_.front();
    uint8_t code = ReadCode();
    return code == 0 && ch != 0 ? kNoPcCode : code;
}

bool RecordingPrinter::Write(const char* data, std::size_t n) {
    if (failWrites) return false;
    bytes.append(data, n);
    return true;
}

std::string ScreenText(int row, int col, int length) {
    std::string text;
    // Stops after column kScreenCols, even when the length reaches past it.
    for (int c = col; c < col + length && c <= kScreenCols; ++c)
        text.push_back(static_cast<char>(UnicodeToCp437(ScreenCell(row, c).ch)));
    return text;
}

FakePlatform::FakePlatform() {
    SetKeySource(&keys);
    SetPrinterPort(&printer);
    SetSpeaker(&speaker);
    SetClock(&clock);
    // The fakes are installed before the reset, and in the destructor they are removed before it.
    ResetKit();
}

FakePlatform::~FakePlatform() {
    SetKeySource(nullptr);
    SetPrinterPort(nullptr);
    SetSpeaker(nullptr);
    SetClock(nullptr);
    ResetKit();
}
