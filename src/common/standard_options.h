// The options every program answers alike, before its own command line: --help and --version.
#pragma once

#include <string>
#include <string_view>

enum class StandardOption { None, Help, Version };

// The first of --help, -h, --version, -V among the parameters; the rest of them stay the
// program's own.
StandardOption FindStandardOption(int argc, const char* const* argv);
// "PROGRAM VERSION", the version set once in the build.
std::string VersionLine(std::string_view program);
// Answers --help (through writeUsage) or --version on standard output; false when neither was
// asked, so the parameters are the program's own.
bool AnswerStandardOption(int argc, const char* const* argv, std::string_view program,
                          void (*writeUsage)());
