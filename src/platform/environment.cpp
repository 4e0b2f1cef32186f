// The process environment, read as the program's environment block.
#include "platform/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>

extern "C" char** environ;

// Copies each entry of environ exactly as it stands; a null environ gives an empty list.
std::vector<std::string> EnvironmentStrings() {
    std::vector<std::string> strings;
    if (environ == nullptr) return strings;
    for (char** entry = environ; *entry != nullptr; ++entry) strings.emplace_back(*entry);
    return strings;
}

std::string EnvironmentValue(std::string_view name) {
    if (environ == nullptr || name.empty()) return {};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        // Matches only when the entry is longer than the name and the byte after the name is "=",
        // so "PATH" never matches "PATHEXT=x"; the first matching entry wins, and an empty value
        // reads the same as unset.
        if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 &&
            text[name.size()] == '=') {
            return std::string(text.substr(name.size() + 1));
        }
    }
    return {};
}

std::string UserConfigHome() {
    std::string xdg = EnvironmentValue("XDG_CONFIG_HOME");
    // A relative value such as "cfg" is ignored and the HOME fallback is used.
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    std::string home = EnvironmentValue("HOME");
    if (home.empty()) {
        if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
            home = user->pw_dir;
        }
    }
    if (home.empty()) return {};
    // "/home/a" and "/home/a/" both give "/home/a/.config".
    if (home.back() != '/') home += '/';
    return home + ".config";
}
