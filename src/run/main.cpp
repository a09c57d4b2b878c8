#include <iostream>

#include "platform/platform.h"
#include "run/driver.h"

int main(int argc, char** argv) {
  // Each page allocates and frees buffers of its size: they stay the
  // process's for the next page.
  platform::keepFreedMemory();
  // Warnings on standard error must appear in order with standard output.
  std::cerr.tie(&std::cout);
  std::cerr.setf(std::ios::unitbuf);
  const int status = runVarnok(argc, argv, std::cout, std::cerr);
  // The run is over, its output directory free again and its status fixed: a
  // window opened for this process alone would now close before its last
  // lines could be read.
  platform::holdOwnConsoleWindow(std::cerr);
  return status;
}
