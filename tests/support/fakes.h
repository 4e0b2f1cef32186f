// Tiny fakes at the platform boundary for unit tests: scripted keys, a recording printer,
// a fixed clock that adds up its pauses and a speaker that only counts.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"
#include "printer/printer_port.h"

// Key codes fed from a list. Reading past the end fails the test and answers ESC; a loop that
// keeps reading past the end (a window that ESC does not close) aborts instead of hanging.
class ScriptedKeys : public KeySource {
  public:
    ScriptedKeys() = default;
    ScriptedKeys(std::initializer_list<uint8_t> codes) : codes_(codes), typed_(codes.size(), 0) {}
    void Push(uint8_t code) {
        codes_.push_back(code);
        typed_.push_back(0);
    }
    void PushText(std::string_view text);
    // Characters as a terminal types them (UTF-8), each with its code-page-437 code or none.
    void PushTyped(std::string_view utf8);
    void PushExtended(uint8_t scan) {
        Push(0);
        Push(scan);
    }
    // A key as the terminal gives it: a special key as its two codes, a character as typed.
    void Push(Key key);
    bool KeyWaiting() override { return !codes_.empty(); }
    uint8_t ReadCode() override;
    int ReadCodeAndChar(char32_t& ch) override;
    size_t Remaining() const { return codes_.size(); }

  private:
    std::deque<uint8_t> codes_;
    // In step with codes_: the character typed with each code, 0 when the script gave a bare
    // code; code 0 with a character is one that code page 437 lacks.
    std::deque<char32_t> typed_;
    int overReads_ = 0;
};

// Keys as failing tests show them.
void PrintTo(const Key& key, std::ostream* os);

// A printer that records every byte and reports the status it is given.
class RecordingPrinter : public PrinterPort {
  public:
    std::string bytes;
    uint8_t status = kPrinterReadyStatus;
    bool failWrites = false;
    int statusQueries = 0;
    uint8_t Status() override {
        ++statusQueries;
        return status;
    }
    DocumentLayout layout;  // the last one the print loop gave
    bool Write(const char* data, std::size_t n) override;
    bool Flush() override { return !failWrites; }
    void SetDocumentLayout(const DocumentLayout& given) override { layout = given; }
    int RuntimeErrorCode() const override { return 101; }
    const char* FailureReason() const override { return "Disk write error"; }
    const char* DeviceName() const override { return "test printer"; }
};

// The code-page-437 bytes of a run of cells of the live screen, cut at its right edge.
std::string ScreenText(int row, int col, int length);

// A speaker that only counts; it has no tones, so every alarm is one bell.
struct FakeSpeaker : Speaker {
    int Tones = 0;
    int Bells = 0;
    bool HasTones() override { return false; }
    void SoundOn(int) override { ++Tones; }
    void SoundOff() override {}
    void Bell() override { ++Bells; }
};

// A fixed moment, and pauses added up instead of slept.
struct FakeClock : Clock {
    LocalDateTime now{1987, 3, 3, 2, 13, 7, 2};  // Tuesday March 3, 1987, 13:07:02
    long long SleptMs = 0;
    LocalDateTime Now() override { return now; }
    void Sleep(int ms) override { SleptMs += ms; }
};

// Installs all fakes for the lifetime of the object and resets the kit (not Settings or
// RunState: fixtures that need them call SetDefaults).
struct FakePlatform {
    ScriptedKeys keys;
    RecordingPrinter printer;
    FakeSpeaker speaker;
    FakeClock clock;
    FakePlatform();
    ~FakePlatform();
};
