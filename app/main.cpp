#include "app/run_sequence.h"

int main(int argc, char** argv) {
  StartProgram(argc, argv);
  RunSequence();
}
