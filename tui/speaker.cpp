/*
 * Passes tones to one shared callback; the last one set wins.
 */
#include "tui/speaker.h"

namespace {

ToneOutput tone_output = nullptr;

}  // namespace

void Tone(int, int) {
  if (tone_output) tone_output();
}

void SetToneOutput(ToneOutput output) { tone_output = output; }
