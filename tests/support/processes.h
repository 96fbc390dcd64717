// Child processes for tests of several processes sharing one file.
//
// run_together forks `count` children that all wait at one gate and start
// `body` at the same moment, once every child exists; each child exits
// with body's result without running any destructor of the test process.
// The result lists, per child in order, its exit code, or 128 plus the
// signal number when a signal ended it. Fork in a test only while the test
// process holds no SQLite connection of its own to the same file.
#pragma once

#include <functional>
#include <vector>

namespace ferrolune::test {

std::vector<int> run_together(int count, const std::function<int(int index)>& body);

// The exit code of a waited-for child, or 128 plus its terminating signal.
int exit_code_of(int wait_status);

}  // namespace ferrolune::test
