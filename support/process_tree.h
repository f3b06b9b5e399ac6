// A process and every process below it, for ending a child together with
// whatever it started (a tool's pager, a shell's jobs).
//
// The tree is read from the parent field of /proc/PID/stat, which every
// kernel has (the children lists under /proc/PID/task are a build option).
// A process is known by its pid and start time, so a pid that was given to
// a new process after the old one ended is never signalled. A process that
// was reparented (its parent ended first) stays in the tree it was found in.
#pragma once

#include <sys/types.h>

#include <vector>

struct TreeProcess {
  pid_t pid;
  unsigned long long start;  // clock ticks after boot
};

// The process pid, when it runs (a zombie has ended); empty otherwise.
std::vector<TreeProcess> ProcessTreeOf(pid_t pid);
// Drops the processes of tree that have ended and adds every running
// process whose parent is in it, down to the last level.
void GrowProcessTree(std::vector<TreeProcess>& tree);
// Sends sig to every process of tree that still runs.
void SignalProcessTree(const std::vector<TreeProcess>& tree, int sig);
