// The code-page-437 bytes of the glyphs that screens and prompts show, named once.
#pragma once

namespace glyph {
inline constexpr char kDoubleLeftTee[] = "\xB5";   // ╡
inline constexpr char kDoubleRightTee[] = "\xC6";  // ╞
inline constexpr char kVertical[] = "\xB3";        // │
inline constexpr char kHorizontal[] = "\xC4";      // ─
inline constexpr char kLeftTee[] = "\xC3";         // ├
inline constexpr char kRightTee[] = "\xB4";        // ┤
inline constexpr char kRightGuillemet[] = "\xAF";  // »
inline constexpr char kLeftGuillemet[] = "\xAE";   // «
inline constexpr char kUpArrow[] = "\x18";         // ↑
inline constexpr char kDownArrow[] = "\x19";       // ↓
inline constexpr char kBlock[] = "\xFE";           // ■
}  // namespace glyph
