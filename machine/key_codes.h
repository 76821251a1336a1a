#pragma once
// The program's key texts, as the PC's keyboard gives them: one character of code page 437
// for a key that types one, or two bytes, code 0 and the scan code, for a key that types
// none. Every machine and the headless runner's scripts make their key texts here.

#include <string>

namespace quafflin {

// The scan codes of the keys that type no character.

inline constexpr int kScanShiftTab = 15;
inline constexpr int kScanF1 = 59;  // F1..F10 are 59..68
inline constexpr int kScanF10 = 68;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanKeypad5 = 76;  // the keypad's middle key with Num Lock off
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanInsert = 82;
inline constexpr int kScanDelete = 83;

inline std::string CharKeyText(char c) { return std::string(1, c); }
inline std::string ScanKeyText(int scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

inline constexpr char kEnterChar = 13;
inline constexpr char kEscapeChar = 27;
inline constexpr char kBackspaceChar = 8;
inline constexpr char kTabChar = 9;

}  // namespace quafflin
