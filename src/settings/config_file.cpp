// QSCONFIG.CFG: the 15-byte record of the user's defaults, its search and its reader.
#include "settings/config_file.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/session.h"
#include "platform/waits.h"
#include "settings/settings.h"

namespace {

// Pauses that keep a message on screen long enough to read before the program goes on.
constexpr int kNotFoundPauseMs = 1500;
constexpr int kReadErrorPauseMs = 2000;
constexpr int kShortFileExitCode = 100;
// Longest directory part ConfigDirLabel returns unchanged; anything longer is shortened.
constexpr size_t kDirLabelMax = 20;

// Stores a 16-bit number low byte first: 300 becomes 44 at offset and 1 at offset + 1, and -1
// becomes 255, 255.
void PutNumber(std::array<uint8_t, kConfigRecordSize>& bytes, int offset, int16_t value) {
    auto raw = static_cast<uint16_t>(value);
    bytes[offset] = static_cast<uint8_t>(raw & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(raw >> 8);
}

// Inverse of PutNumber: 44 and 1 give 300, and 255 and 255 give -1 through the int16_t cast.
int16_t GetNumber(const std::array<uint8_t, kConfigRecordSize>& bytes, int offset) {
    return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// A flag byte written by another tool may hold any value: anything but 0 counts as on.
uint8_t FlagFromByte(uint8_t byte) {
    return byte != 0 ? 1 : 0;
}

}  // namespace

// The 15-byte layout is three flags at 0 to 2, two numbers at 3 to 6, four flags at 7 to 10 and
// two numbers at 11 to 14; DecodeConfigRecord reads the same offsets, so a change here must be
// made there too.
std::array<uint8_t, kConfigRecordSize> EncodeConfigRecord(const ConfigRecord& record) {
    std::array<uint8_t, kConfigRecordSize> bytes{};
    bytes[0] = record.SensorOn;
    bytes[1] = record.DuplicatesAllowed;
    bytes[2] = record.SaveScreen;
    PutNumber(bytes, 3, record.PageLength);
    PutNumber(bytes, 5, record.PrinterCps);
    bytes[7] = record.PageNumbers;
    bytes[8] = record.PageHeaders;
    bytes[9] = record.DateTimeStamp;
    bytes[10] = record.WatchEdge;
    PutNumber(bytes, 11, record.LeftMargin);
    PutNumber(bytes, 13, record.PageWidth);
    return bytes;
}

// Flag bytes are kept as read, whatever their value; ApplyConfigRecord reduces them to 0 or 1.
ConfigRecord DecodeConfigRecord(const std::array<uint8_t, kConfigRecordSize>& bytes) {
    ConfigRecord record;
    record.SensorOn = bytes[0];
    record.DuplicatesAllowed = bytes[1];
    record.SaveScreen = bytes[2];
    record.PageLength = GetNumber(bytes, 3);
    record.PrinterCps = GetNumber(bytes, 5);
    record.PageNumbers = bytes[7];
    record.PageHeaders = bytes[8];
    record.DateTimeStamp = bytes[9];
    record.WatchEdge = bytes[10];
    record.LeftMargin = GetNumber(bytes, 11);
    record.PageWidth = GetNumber(bytes, 13);
    return record;
}

ConfigRecord ConfigRecordFromSettings() {
    ConfigRecord record;
    record.SensorOn = gSettings.SensorOn;
    record.DuplicatesAllowed = gSettings.DuplicatesAllowed;
    record.SaveScreen = gSettings.SaveScreen;
    record.PageLength = gSettings.PageLength;
    record.PrinterCps = gSettings.PrinterCps;
    record.PageNumbers = gSettings.PageNumbers;
    record.PageHeaders = gSettings.PageHeaders;
    record.DateTimeStamp = gSettings.DateTimeStamp;
    record.WatchEdge = gSettings.WatchEdge;
    record.LeftMargin = gSettings.LeftMargin;
    record.PageWidth = gSettings.PageWidth;
    return record;
}

// Copies a record into the live settings; the number fields are taken as stored, while each flag
// becomes 0 or 1.
void ApplyConfigRecord(const ConfigRecord& record) {
    gSettings.SensorOn = FlagFromByte(record.SensorOn);
    gSettings.DuplicatesAllowed = FlagFromByte(record.DuplicatesAllowed);
    gSettings.SaveScreen = FlagFromByte(record.SaveScreen);
    gSettings.PageLength = record.PageLength;
    gSettings.PrinterCps = record.PrinterCps;
    gSettings.PageNumbers = FlagFromByte(record.PageNumbers);
    gSettings.PageHeaders = FlagFromByte(record.PageHeaders);
    gSettings.DateTimeStamp = FlagFromByte(record.DateTimeStamp);
    gSettings.WatchEdge = FlagFromByte(record.WatchEdge);
    gSettings.LeftMargin = record.LeftMargin;
    gSettings.PageWidth = record.PageWidth;
}

// A home of /a/b gives /a/b/qspool/, and so does /a/b/; an empty home gives an empty string, which
// FindConfigFile takes as no per-user directory.
std::string UserConfigDir() {
    std::string home = UserConfigHome();
    if (home.empty()) return {};
    if (home.back() != '/') home += '/';
    return home + "qspool/";
}

void FindConfigFile(const ConfigMessages& messages) {
    // A file in the current directory wins over every other place and is read before anything else
    // is tried.
    if (FileExists(kConfigFileName)) {
        std::string path = ResolveCaseBlind(ExpandPath(kConfigFileName));
        gRun.ConfigPath = ConfigDirLabel(path);
        gRun.ConfigFile = path;
        ReadConfigFile(path, messages);
        return;
    }
    // An empty QSPOOL stands for the root directory; it is tried last, after the places a
    // Linux user keeps settings in.
    std::string named = EnvironmentValue("QSPOOL");
    if (!named.empty() && named.back() != '/') named += '/';
    std::vector<std::string> dirs;
    if (!named.empty()) dirs.push_back(named);
    if (std::string user = UserConfigDir(); !user.empty()) dirs.push_back(user);
    dirs.push_back(kSystemConfigDir);
    // The search order is QSPOOL's directory, the per-user directory, the system one, then the
    // root only when QSPOOL is empty; QSPOOL=/opt/q becomes /opt/q/.
    if (named.empty()) dirs.push_back("/");
    for (const std::string& dir : dirs) {
        std::string path = dir + kConfigFileName;
        // The first directory holding the file is used; later ones are not looked at.
        if (!FileExists(path)) continue;
        path = ResolveCaseBlind(path);
        ReadConfigFile(path, messages);
        gRun.ConfigPath = ConfigDirLabel(path);
        gRun.ConfigFile = path;
        return;
    }
    // No file anywhere: the settings keep the values they already had, and the label shows
    // kConfigNotFound.
    StdoutWriteLine();
    StdoutWriteLine(messages.NotFound);
    Delay(kNotFoundPauseMs);
    gRun.ConfigPath = kConfigNotFound;
}

void ReadConfigFile(std::string_view path, const ConfigMessages& messages) {
    std::array<uint8_t, kConfigRecordSize> bytes{};
    // A result of -1, a file shorter than one record, goes to RuntimeError with exit code 100; any
    // other nonzero result prints the read error, pauses and leaves the settings as they were.
    int result = ReadFileRecord(path, bytes.data(), bytes.size());
    if (result == -1) {
        RuntimeError(kShortFileExitCode, "Disk read error (" + std::string(path) +
                                             " is shorter than one record of 15 bytes)");
    }
    if (result != 0) {
        StderrWriteLine();
        StderrWriteLine(messages.ReadError);
        Delay(kReadErrorPauseMs);
        return;
    }
    ApplyConfigRecord(DecodeConfigRecord(bytes));
}

// With HOME=/u/k and a directory part of /u/k/.config/qspool/, the label is ~/.config/qspool/, 17
// characters, which fits; a longer directory is passed to TruncateText with 19 and given a
// trailing "+".
std::string ConfigDirLabel(std::string_view path) {
    std::string dir = SplitPath(path).Dir;
    // The per-user place would not fit the field as /home/NAME/.config/qspool/.
    std::string home = EnvironmentValue("HOME");
    if (!home.empty() && home.back() != '/') home += '/';
    // home.size() > 1 keeps a HOME of "/" from turning every absolute path into a ~/ label.
    if (home.size() > 1 && dir.starts_with(home)) dir = "~/" + dir.substr(home.size());
    if (dir.size() <= kDirLabelMax) return dir;
    return TruncateText(kDirLabelMax - 1, dir) + "+";
}
