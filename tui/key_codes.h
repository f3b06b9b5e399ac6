// The codes of the keys, one name each.
//
// An ordinary key is its character code; an extended key comes as byte 0
// and its scan code (keys.h). The line editor reads editor codes instead:
// the extended keys turned into control codes.
#pragma once

#include <cstdint>

// Ordinary keys.
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kCtrlQ = 17;
inline constexpr uint8_t kEsc = 27;

// The first character of an extended key's key text (keys.h), followed by
// the character of its scan code; also LastKey after WaitAnyKey for such
// a key.
inline constexpr uint8_t kExtendedKeyMark = '@';

// Scan codes of the extended keys.
inline constexpr uint8_t kScanShiftTab = 0x0F;
inline constexpr uint8_t kScanF1 = 0x3B;
inline constexpr uint8_t kScanF2 = 0x3C;
inline constexpr uint8_t kScanF3 = 0x3D;
inline constexpr uint8_t kScanF4 = 0x3E;
inline constexpr uint8_t kScanF5 = 0x3F;
inline constexpr uint8_t kScanF6 = 0x40;
inline constexpr uint8_t kScanF7 = 0x41;
inline constexpr uint8_t kScanF8 = 0x42;
inline constexpr uint8_t kScanF9 = 0x43;
inline constexpr uint8_t kScanF10 = 0x44;
inline constexpr uint8_t kScanHome = 0x47;
inline constexpr uint8_t kScanUp = 0x48;
inline constexpr uint8_t kScanPgUp = 0x49;
inline constexpr uint8_t kScanLeft = 0x4B;
inline constexpr uint8_t kScanRight = 0x4D;
inline constexpr uint8_t kScanEnd = 0x4F;
inline constexpr uint8_t kScanDown = 0x50;
inline constexpr uint8_t kScanPgDn = 0x51;
inline constexpr uint8_t kScanIns = 0x52;
inline constexpr uint8_t kScanDel = 0x53;
inline constexpr uint8_t kScanShiftF1 = 0x54;
inline constexpr uint8_t kScanAltF1 = 0x68;
inline constexpr uint8_t kScanCtrlLeft = 0x73;
inline constexpr uint8_t kScanCtrlRight = 0x74;
inline constexpr uint8_t kScanCtrlEnd = 0x75;
inline constexpr uint8_t kScanCtrlPgDn = 0x76;
inline constexpr uint8_t kScanCtrlHome = 0x77;
inline constexpr uint8_t kScanCtrlPgUp = 0x84;
inline constexpr uint8_t kScanF11 = 0x85;
inline constexpr uint8_t kScanF12 = 0x86;

// Editor codes: the control character each key becomes for the editor.
inline constexpr uint8_t kEditWordLeft = 1;            // ^A: Ctrl+Left, F10
inline constexpr uint8_t kEditF1 = 2;                  // ^B
inline constexpr uint8_t kEditPgDn = 3;                // ^C
inline constexpr uint8_t kEditRight = 4;               // ^D
inline constexpr uint8_t kEditUp = 5;                  // ^E: Up, Shift+Tab
inline constexpr uint8_t kEditWordRight = 6;           // ^F: Ctrl+Right
inline constexpr uint8_t kEditDel = 7;                 // ^G
inline constexpr uint8_t kEditBackspace = kBackspace;  // ^H
inline constexpr uint8_t kEditPrefix = 17;      // ^Q: the first of two codes
inline constexpr uint8_t kEditPgUp = 18;        // ^R
inline constexpr uint8_t kEditLeft = 19;        // ^S
inline constexpr uint8_t kEditDeleteWord = 20;  // ^T
inline constexpr uint8_t kEditIns = 22;         // ^V
inline constexpr uint8_t kEditDown = 24;        // ^X: Down, Tab
inline constexpr uint8_t kEditDeleteLine = 25;  // ^Y
// "§" is code 15h, among the control codes: the editor takes it as text.
inline constexpr uint8_t kSectionSign = 0x15;
