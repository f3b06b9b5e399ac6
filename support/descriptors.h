// The process's descriptors: how many it may hold, how many it holds, and
// what an open that found none free does.
//
// A directory or file that could not be opened for want of descriptors is
// not one the user may not read: whoever holds descriptors it can do
// without (handles kept only to save work later) gives them back through
// the hook it registered, and the open is tried again.
#pragma once

#include <functional>

// The descriptor limit (RLIMIT_NOFILE), at most 1 << 20.
int DescriptorLimit();
// How many descriptors below limit are open now.
int OpenDescriptorCount(int limit);

// EMFILE or ENFILE: no descriptor was free.
bool OutOfDescriptors(int err);

// Gives back descriptors it can do without; false when it had none.
using GiveBackHook = bool (*)();
// nullptr: nobody holds any to give back.
void SetGiveBackHook(GiveBackHook hook);

// Runs open until it gives a descriptor, fails for another reason than
// want of descriptors, or the hook has nothing more to give back; returns
// its last result, errno as that call left it.
int OpenGivingBack(const std::function<int()>& open);
