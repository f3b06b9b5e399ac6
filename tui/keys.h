// The key routines: single keys, editor codes, waits for keys.
//
// Keys are read from a small key queue first and then from the keyboard
// (keyboard_input.h). A key is a byte; an extended key is byte 0 followed
// by its scan code, in the queue as from the keyboard. The editor reads
// editor codes instead: the extended keys become single control codes
// (^S left, ^D right, ^E up, ^X down, ...), Home and End the two-code
// sequences ^Q ^S and ^Q ^D.
//
// Every routine that waits sleeps until a key comes; when standard input
// is no terminal and its keys are used up, a wait gets Esc.
#pragma once

#include <bitset>
#include <cstdint>

#include "support/text.h"

// A set of byte codes: the editor's exit codes, the characters an input
// field accepts.
using CharSet = std::bitset<256>;

// The codes that end the line editor: ^A (Ctrl+Left, F10), ^B (F1),
// ^E (Up, Shift+Tab), Enter, ^X (Down, Tab) and Esc.
extern CharSet ExitKeys;

// Exit codes, empty key queue, input colours black on light grey.
void StartKeys();

// True when the key queue holds a key or the keyboard has one. Never
// waits (see KeyboardKeyReady).
bool KeyWaiting();
// The same for the look at the keys while a run works: the keyboard here
// is the terminal (KeyboardTypedKeyReady), so the keys of a pipe or file on
// standard input stay for the prompts.
bool TypedKeyWaiting();
// Takes the next byte of that key (from the key queue first, as ReadChar
// does); 0 when there is none. Sets LastKey.
uint8_t ReadTypedChar();
// Waits for a key and returns its first byte (0 for an extended key,
// whose scan code is the next byte); Esc when the input has ended. The key
// queue is not read.
uint8_t ReadKeyIdle();
// The next key byte without waiting: from the key queue as an editor code
// (like ReadEditKey), or from the keyboard as it is; 0 when there is none.
// Sets LastKey.
uint8_t ReadChar();
// The next editor code, from the key queue first, else waiting for the
// keyboard. Sets LastKey.
uint8_t ReadEditKey();
// Appends key bytes to the key queue (which holds at most 80).
void QueueKeys(const Str& keys);

// Waits for a key whose key text occurs in accepted and returns that text:
// an ordinary key is its character, an extended key "@" and the scan code
// character (ExtendedKeyText), except F10, Alt+F1, Shift+F1, F4 and
// Shift+Tab, which are the characters 1, 2, 3, 4 and 15. The accepted text
// kAnyKey takes any key. When the input has ended, the answer is Esc. Sets
// LastKey (the scan code for an extended key).
Str WaitKey(const Str& accepted);
// The accepted text of WaitKey that takes any key.
inline constexpr char kAnyKey[] = "*WAIT*KEY*";
// The key text of the extended key with this scan code.
Str ExtendedKeyText(uint8_t scan);
// Waits for any key with the cursor hidden; LastKey is its first character
// (64, "@", for an extended key other than the five above).
void WaitAnyKey();

uint8_t LastKey();
// LastKey := the code of the first character of key (0 when it is empty).
void SetLastKey(const Str& key);

// Reads and drops every key the keyboard holds now; none when standard
// input is no terminal.
void FlushKeys();

// The colours of input fields (logical colours).
void SetInputColors(int foreground, int background);
void GetInputColors(int& foreground, int& background);
