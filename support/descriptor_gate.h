// A gate in front of the process's descriptor table for the threads that
// open and close many files at once.
//
// Every open and close takes the kernel's lock of the descriptor table,
// which all threads of the process share. With more than a few threads in
// it at once they mostly wait for each other inside the kernel, where a
// waiting core is parked and has to be woken again, and the whole run
// gets slower with every thread added. The gate lets only a few threads
// in at a time; the others wait at it in user space, spinning briefly,
// which costs far less. The thread everybody waits for (the main thread)
// does not use it.
#pragma once

// Threads let in at once.
inline constexpr int kDescriptorGateWidth = 4;

// Waits until fewer than kDescriptorGateWidth threads are in, and goes in.
void EnterDescriptorGate();
// Leaves the gate after EnterDescriptorGate.
void LeaveDescriptorGate();

// Holds the gate for its lifetime.
struct DescriptorGateScope {
  DescriptorGateScope() { EnterDescriptorGate(); }
  ~DescriptorGateScope() { LeaveDescriptorGate(); }
  DescriptorGateScope(const DescriptorGateScope&) = delete;
  DescriptorGateScope& operator=(const DescriptorGateScope&) = delete;
};

// How many threads are in the gate now (tests).
int ThreadsInDescriptorGate();
