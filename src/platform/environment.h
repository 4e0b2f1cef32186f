// The environment block and the local clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> EnvironmentStrings();        // "NAME=value", in the process's order
std::string EnvironmentValue(std::string_view name);  // empty when not set
