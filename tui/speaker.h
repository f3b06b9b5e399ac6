// The PC speaker, as a terminal has it: every tone is the terminal's bell.
//
// Where standard output is no terminal nothing sounds. A tone takes no time
// (a bell has no pitch or length), and tones that follow each other before
// the screen is next written ring one bell.
#pragma once

void Tone(int hz, int ms);
