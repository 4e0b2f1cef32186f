// The environment block and the local clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> EnvironmentStrings();        // "NAME=value", in the process's order
std::string EnvironmentValue(std::string_view name);  // empty when not set
// Where the user's configuration belongs: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config (the home directory from HOME, else the password database); empty without a home.
std::string UserConfigHome();
