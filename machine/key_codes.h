#pragma once
// The PC keyboard's scan codes of the keys that type no character: the second byte of their
// two-byte key text (code 0, then the scan code).

namespace quafflin {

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

}  // namespace quafflin
