// A pause for a thread that looks at a word again and again while another
// core is about to change it: it lets the other hardware thread of the
// core run and saves power, without a system call.
#pragma once

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}
