// The PC speaker, as a terminal has it: every tone is the terminal's bell.
//
// The renderer registers the bell (the speaker knows nothing above it);
// where it has none, or standard output is no terminal, nothing sounds. A
// tone takes no time (a bell has no pitch or length), and tones that follow
// each other before the screen is next written ring one bell.
#pragma once

void Tone(int hz, int ms);

// What sounds a tone; nullptr: nothing.
using ToneOutput = void (*)();
void SetToneOutput(ToneOutput output);
