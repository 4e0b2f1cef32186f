// Console information screens: usage, sensor test, the /DM and /DC listings.
#pragma once

// The two pages of the usage text; with pauseBetweenPages a key turns the page.
void WriteUsage(bool pauseBetweenPages);
// --help: the short usage text of a Linux command (switches, printer, environment, keys,
// exit statuses); /H and /? keep the program's own pages (WriteUsage).
void WriteStandardUsage();
// /H and /?: the usage text, paged on a terminal, exit code 1.
[[noreturn]] void ShowUsage();
[[noreturn]] void SensorTest();
enum class DefaultsListing { BuiltIn, ConfigFile };
[[noreturn]] void ShowDefaults(DefaultsListing which);
