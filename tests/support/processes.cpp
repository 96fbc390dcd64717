/*
 * Forks children that begin together and gathers their exit codes. A pipe is the gate: each child
 * reads its end until end of file. End of file comes only after every child has closed its own
 * copy of the write end and the parent, once all forks are done, closes its write end too.
 */
#include "processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace ferrolune::test {

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

std::vector<int> run_together(int count, const std::function<int(int index)>& body) {
  int gate[2];
  if (::pipe(gate) != 0) throw std::runtime_error("could not make a pipe");
  std::vector<pid_t> children;
  for (int index = 0; index < count; ++index) {
    const pid_t child = ::fork();
    // On a failed fork the loop stops, but the children already made are still let through the
    // gate and waited for before the throw.
    if (child < 0) break;
    if (child == 0) {
      ::close(gate[1]);
      char unused = 0;
      // The gate opens for everyone when the parent closes its end.
      while (::read(gate[0], &unused, 1) > 0) {
      }
      ::_exit(body(index));
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> codes;
  for (const pid_t child : children) {
    int status = 0;
    codes.push_back(::waitpid(child, &status, 0) == child ? exit_code_of(status) : -1);
  }
  if (static_cast<int>(children.size()) != count) throw std::runtime_error("could not fork");
  return codes;
}

}  // namespace ferrolune::test
