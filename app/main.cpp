// The program's entry: the C library's heap is set up for the worker
// threads, then the run sequence starts.
#include <malloc.h>

#include "app/run_sequence.h"

int main(int argc, char** argv) {
  // Each worker that reads listings has a heap of its own, and the listings
  // it read are freed on other threads, so that heap shrinks and grows all
  // the time. By default the C library keeps 128 KiB of pages at the top of
  // a heap it shrinks; over a dozen workers those pages, written once and
  // never used again, are the largest part of what the threads add to the
  // peak memory of a walk. Without that pad a heap gives its free top back
  // at once; the extra calls to grow it cost nothing measurable.
  mallopt(M_TOP_PAD, 0);
  StartProgram(argc, argv);
  RunSequence();
}
