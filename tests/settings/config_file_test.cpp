// QSCONFIG.CFG: record layout, the search order, the reader's failures and the directory label.
#include "settings/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "settings/settings.h"
#include "support/fakes.h"
#include "support/scratch_dir.h"

namespace {

using Bytes = std::array<uint8_t, kConfigRecordSize>;

// Turns a record's bytes into a string so that ScratchDir::Write can put them in a file.
std::string AsFile(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A record whose every field differs from the start values.
ConfigRecord Distinct(int16_t pageLength) {
    // Against the SetDefaults values, every flag is flipped, CPS is 300 against 160, width is 132
    // against 80 and margin is 5 against 0. The caller picks PageLength, so each file in a test
    // can be told apart by it.
    ConfigRecord record;
    record.SensorOn = 0;
    record.DuplicatesAllowed = 1;
    record.SaveScreen = 0;
    record.PageLength = pageLength;
    record.PrinterCps = 300;
    record.PageNumbers = 1;
    record.PageHeaders = 1;
    record.DateTimeStamp = 1;
    record.WatchEdge = 1;
    record.LeftMargin = 5;
    record.PageWidth = 132;
    return record;
}

// Before each test: defaults restored, QSPOOL removed, the per-user place pointed into the scratch
// directory, stdout captured, and the scratch directory made the working directory.
class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDefaults();
        unsetenv("QSPOOL");
        // The per-user place, empty unless a test fills it; the user's own stays out.
        setenv("XDG_CONFIG_HOME", cwd.File("xdg").c_str(), 1);
        // The capture started here must be ended exactly once, which Output ensures.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        unsetenv("QSPOOL");
        unsetenv("XDG_CONFIG_HOME");
        // Ends the capture for tests that never read the output, so the next test can start a
        // capture of its own.
        Output();
    }
    // Flushes the program's stdout buffer first so nothing written is missed. The first call ends
    // the capture and keeps its text; later calls return that kept text.
    std::string Output() {
        StdoutFlush();
        if (!capturing_) return output_;
        capturing_ = false;
        return output_ = testing::internal::GetCapturedStdout();
    }
    FakePlatform fakes;
    ScratchDir cwd;
    // Declared after cwd because members are built in declaration order, and this one needs
    // cwd.path().
    WorkingDirectory inside{cwd.path()};

  private:
    bool capturing_ = true;
    std::string output_;
};

// Little-endian 16-bit fields follow the three flags: PageLength -2 at offsets 3 and 4 as FE FF,
// CPS 300 at 5 and 6 as 2C 01, then four one-byte flags, LeftMargin 5 at 11 and 12, and width 132
// at 13 and 14. The decode and re-encode round trip must give the same bytes.
TEST(ConfigRecord, LittleEndianAtTheTableOffsets) {
    ConfigRecord record = Distinct(-2);
    const Bytes expected = {0, 1, 0, 0xFE, 0xFF, 0x2C, 0x01, 1, 1, 1, 1, 5, 0, 132, 0};
    EXPECT_EQ(EncodeConfigRecord(record), expected);
    EXPECT_EQ(EncodeConfigRecord(DecodeConfigRecord(expected)), expected);
}

// Shows that applying a record copies every number as it stands and turns any nonzero flag byte
// into 1.
TEST(ConfigRecord, AppliedWithoutRangeTestsAndFlagsNormalised) {
    SetDefaults();
    Bytes bytes = EncodeConfigRecord(Distinct(250));
    bytes[0] = 2;  // written by another tool: anything but 0 is on
    // 0x012C is 300, a width past the 255 that the setup question allows; it is still applied
    // unchanged.
    bytes[13] = 0x2C;
    bytes[14] = 0x01;
    ApplyConfigRecord(DecodeConfigRecord(bytes));
    EXPECT_EQ(gSettings.SensorOn, 1);
    EXPECT_EQ(gSettings.DuplicatesAllowed, 1);
    EXPECT_EQ(gSettings.SaveScreen, 0);
    EXPECT_EQ(gSettings.PageLength, 250);
    EXPECT_EQ(gSettings.PrinterCps, 300);
    EXPECT_EQ(gSettings.PageNumbers, 1);
    EXPECT_EQ(gSettings.PageHeaders, 1);
    EXPECT_EQ(gSettings.DateTimeStamp, 1);
    EXPECT_EQ(gSettings.WatchEdge, 1);
    EXPECT_EQ(gSettings.LeftMargin, 5);
    EXPECT_EQ(gSettings.PageWidth, 300);
    // Encoding from the settings writes the stray 2 back as 1.
    EXPECT_EQ(EncodeConfigRecord(ConfigRecordFromSettings())[0], 1);
}

// Two files in the search path are told apart by their PageLength, 11 against 22; the working
// directory's file is used, with no message and no pause.
TEST_F(ConfigFileTest, CurrentDirectoryWinsOverTheQspoolDirectory) {
    cwd.Write("QSCONFIG.CFG", AsFile(EncodeConfigRecord(Distinct(11))));
    std::string other =
        cwd.Write("elsewhere/QSCONFIG.CFG", AsFile(EncodeConfigRecord(Distinct(22))));
    setenv("QSPOOL", (cwd.path() + "/elsewhere").c_str(), 1);
    FindConfigFile();
    EXPECT_EQ(gSettings.PageLength, 11);
    // ConfigPath holds the label of the directory, not of the file.
    EXPECT_EQ(gRun.ConfigPath, ConfigDirLabel(cwd.path() + "/"));
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(fakes.clock.SleptMs, 0);
}

// The file is named in lower case and QSPOOL in upper case, with and without a trailing slash;
// both spellings find it.
TEST_F(ConfigFileTest, QspoolDirectoryFoundCaseBlindWithOrWithoutSlash) {
    std::string label = ConfigDirLabel(cwd.path() + "/cfg/");
    cwd.Write("cfg/qsconfig.cfg", AsFile(EncodeConfigRecord(Distinct(33))));
    for (std::string dir : {cwd.path() + "/CFG", cwd.path() + "/cfg/"}) {
        SCOPED_TRACE(dir);
        SetDefaults();
        setenv("QSPOOL", dir.c_str(), 1);
        FindConfigFile();
        EXPECT_EQ(gSettings.PageLength, 33);
    }
    // Both spellings leave the same label, built from the lower-case path with its slash.
    EXPECT_EQ(gRun.ConfigPath, label);
    EXPECT_EQ(Output(), "");
}

// Current directory, QSPOOL's directory, then the per-user place: each found only when the
// places before it hold no file.
TEST_F(ConfigFileTest, SearchOrderEndsWithThePerUserPlace) {
    // First only the per-user file exists, so it is used. Then a QSPOOL directory with its own
    // file is added, and that file wins.
    std::string user =
        cwd.Write("xdg/qspool/QSCONFIG.CFG", AsFile(EncodeConfigRecord(Distinct(55))));
    // XDG_CONFIG_HOME from SetUp plus "qspool/".
    EXPECT_EQ(UserConfigDir(), cwd.path() + "/xdg/qspool/");
    FindConfigFile();
    EXPECT_EQ(gSettings.PageLength, 55);
    EXPECT_EQ(gRun.ConfigFile, user);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(fakes.clock.SleptMs, 0);

    std::string named = cwd.Write("named/QSCONFIG.CFG", AsFile(EncodeConfigRecord(Distinct(66))));
    setenv("QSPOOL", (cwd.path() + "/named").c_str(), 1);
    FindConfigFile();
    EXPECT_EQ(gSettings.PageLength, 66);
    EXPECT_EQ(gRun.ConfigFile, named);
}

// An absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to HOME plus
// "/.config".
TEST_F(ConfigFileTest, PerUserPlaceFollowsXdgConfigHomeElseHome) {
    const std::string home = cwd.path();
    // HOME is saved so that it can be put back at the end.
    const char* savedHome = getenv("HOME");
    const std::string oldHome = savedHome ? savedHome : "";
    setenv("HOME", home.c_str(), 1);
    const struct {
        const char* xdg;
        std::string dir;
    } cases[] = {
        {"/xdg/place", "/xdg/place/qspool/"},
        {"", home + "/.config/qspool/"},
        {"relative/not/used", home + "/.config/qspool/"},
    };
    for (const auto& c : cases) {
        setenv("XDG_CONFIG_HOME", c.xdg, 1);
        EXPECT_EQ(UserConfigDir(), c.dir) << c.xdg;
    }
    // The label writes the home directory as ~, so the per-user place fits its field.
    EXPECT_EQ(ConfigDirLabel(home + "/.config/qspool/QSCONFIG.CFG"), "~/.config/qspool/");
    EXPECT_EQ(ConfigDirLabel(home + "/QSCONFIG.CFG"), "~/");
    // A sibling whose name merely starts like the home directory is not inside it.
    EXPECT_EQ(ConfigDirLabel(home + "x/QSCONFIG.CFG").front(), '/');
    setenv("HOME", oldHome.c_str(), 1);
}

// With no file in any place, a message is printed and the program sleeps 1500 ms. The label reads
// "None found" and the default page length of 63 is kept.
TEST_F(ConfigFileTest, NoFileAnywhereKeepsTheDefaultsAfterAPause) {
    setenv("QSPOOL", (cwd.path() + "/missing").c_str(), 1);
    FindConfigFile();
    EXPECT_EQ(Output(), "\nNo configuration file found...\n");
    EXPECT_EQ(fakes.clock.SleptMs, 1500);
    EXPECT_EQ(gRun.ConfigPath, "None found");
    EXPECT_EQ(gSettings.PageLength, 63);

    SetDefaults();
    // The setup message set gives the same label.
    FindConfigFile(kSetupConfigMessages);
    EXPECT_EQ(gRun.ConfigPath, "None found");
}

// Five bytes past the record do not stop the read; only the first kConfigRecordSize bytes are
// decoded.
TEST_F(ConfigFileTest, LongerFileUsesItsFirstRecord) {
    std::string path =
        cwd.Write("QSCONFIG.CFG", AsFile(EncodeConfigRecord(Distinct(44))) + "extra");
    ReadConfigFile(path);
    EXPECT_EQ(gSettings.PageLength, 44);
    EXPECT_EQ(gSettings.PageWidth, 132);
}

// A directory named like the file cannot be read as one. Each call writes its own message set's
// error to stderr, nothing goes to stdout, and the two pauses add up to 4000 ms.
TEST_F(ConfigFileTest, UnreadableFileReportsAndKeepsTheDefaults) {
    cwd.MakeDir("QSCONFIG.CFG");
    testing::internal::CaptureStderr();
    ReadConfigFile(cwd.path() + "/QSCONFIG.CFG");
    ReadConfigFile(cwd.path() + "/none", kSetupConfigMessages);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nERROR reading config file !\n"
              "\nERROR reading config file. Loading default values...\n");
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(fakes.clock.SleptMs, 4000);
    EXPECT_EQ(gSettings.PageLength, 63);
}

// Fourteen bytes is one short of the fifteen-byte record; the process exits with code 100, and
// stderr must contain "shorter than".
TEST_F(ConfigFileTest, ShortFileEndsWithCode100) {
    cwd.Write("QSCONFIG.CFG", std::string(14, '\1'));
    EXPECT_EXIT(FindConfigFile(), ::testing::ExitedWithCode(100), "shorter than");
}

// The label is the directory part, kept whole up to 20 characters. "/programs/printings/" is
// exactly 20. "/programs/printing/qs/" is 22, so its first 19 are kept and "+" is added, giving
// 20.
TEST(ConfigDirLabel, DirectoryPartCutToTwentyWithAPlus) {
    const struct {
        const char* path;
        const char* label;
    } cases[] = {
        {"/work/QSCONFIG.CFG", "/work/"},
        {"/QSCONFIG.CFG", "/"},
        {"/programs/printing/QSCONFIG.CFG", "/programs/printing/"},
        {"/programs/printings/QSCONFIG.CFG", "/programs/printings/"},
        {"/programs/printing/qs/QSCONFIG.CFG", "/programs/printing/+"},
    };
    for (const auto& c : cases) EXPECT_EQ(ConfigDirLabel(c.path), c.label) << c.path;
}

}  // namespace
