// Console information screens: usage, sensor test, the /DM and /DC listings.
#pragma once

[[noreturn]] void ShowUsage();
[[noreturn]] void SensorTest();
enum class DefaultsListing { BuiltIn, ConfigFile };
[[noreturn]] void ShowDefaults(DefaultsListing which);
