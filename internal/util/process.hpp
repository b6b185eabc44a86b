#pragma once
// Runs an outside program found on the search path, with a deadline, and
// collects its combined standard output and error.
#include <chrono>
#include <string>
#include <vector>

#include "internal/util/error.hpp"

namespace pos::util {

struct ProcessRun {
  std::string output;  // stdout and stderr interleaved, as written
  // Empty when the program ran and exited 0; otherwise why the run failed:
  // `exec: "x": executable file not found in $PATH`, "exit status 1",
  // "signal: segmentation fault", "killed after deadline of 5000 ms".
  std::string failure;
  bool ok() const { return failure.empty(); }
};

// The program runs in a process group of its own with stdin from /dev/null;
// at the deadline the whole group is killed, so helpers it started go too.
ProcessRun RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds deadline);

}  // namespace pos::util
