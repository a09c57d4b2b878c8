#include <iostream>

#include "run/driver.h"

int main(int argc, char** argv) {
  // Warnings on standard error must appear in order with standard output.
  std::cerr.tie(&std::cout);
  std::cerr.setf(std::ios::unitbuf);
  return runVarnok(argc, argv, std::cout, std::cerr);
}
