// QSCONFIG.CFG: the 15-byte record of the user's defaults, its search and its reader.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kConfigRecordSize = 15;
inline constexpr char kConfigFileName[] = "QSCONFIG.CFG";
// ConfigPath after a search that found no file.
inline constexpr char kConfigNotFound[] = "None found";

// Flags one byte; numbers 16-bit signed, least significant byte first.
struct ConfigRecord {
    uint8_t SensorOn = 0;
    uint8_t DuplicatesAllowed = 0;
    uint8_t SaveScreen = 0;
    int16_t PageLength = 0;
    int16_t PrinterCps = 0;
    uint8_t PageNumbers = 0;
    uint8_t PageHeaders = 0;
    uint8_t DateTimeStamp = 0;
    uint8_t WatchEdge = 0;
    int16_t LeftMargin = 0;
    int16_t PageWidth = 0;
};

std::array<uint8_t, kConfigRecordSize> EncodeConfigRecord(const ConfigRecord& record);
ConfigRecord DecodeConfigRecord(const std::array<uint8_t, kConfigRecordSize>& bytes);
ConfigRecord ConfigRecordFromSettings();             // from gSettings
void ApplyConfigRecord(const ConfigRecord& record);  // into gSettings, no range tests

// The two console texts that differ between the spooler and the setup utility.
struct ConfigMessages {
    const char* NotFound;
    const char* ReadError;
};
inline constexpr ConfigMessages kSpoolerConfigMessages{"No configuration file found...",
                                                       "ERROR reading config file !"};
inline constexpr ConfigMessages kSetupConfigMessages{
    "No configuration file found. Loading default values...",
    "ERROR reading config file. Loading default values..."};

// The per-user place, "<XDG config home>/qspool/", which qssetup --user writes; empty when the
// user has no home directory.
std::string UserConfigDir();
inline constexpr char kSystemConfigDir[] = "/etc/qspool/";

// Looks in the current directory, the directory named by QSPOOL, the per-user place, the
// system-wide place and, when QSPOOL is not set, the root directory; reads the first file found.
void FindConfigFile(const ConfigMessages& messages = kSpoolerConfigMessages);
void ReadConfigFile(std::string_view path, const ConfigMessages& messages = kSpoolerConfigMessages);
// The directory part of the path, the home directory written "~", cut to 20 characters.
std::string ConfigDirLabel(std::string_view path);
