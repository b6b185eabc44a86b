/*
 * Starts a program with its output tied to a pipe, then alternates between reading the pipe and
 * asking whether the program has exited, until it has or the deadline passes. Both endings take
 * the same path: kill the process group, reap the child, drain the pipe, and turn the outcome into
 * failure text.
 */
#include "internal/util/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace pos::util {
namespace {

// Owns one descriptor and closes it at the end of its scope. Close may be called early or twice,
// since fd is -1 afterwards.
struct Fd {
  int fd = -1;
  ~Fd() { Close(); }
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::string WaitText(int status) {
  // Exit code 0 gives the empty text that ProcessRun::ok() takes for success.
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? "" : "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal: ") + ::strsignal(WTERMSIG(status));
  return "unknown wait status " + std::to_string(status);
}

}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds deadline) {
  ProcessRun run;
  if (argv.empty()) {
    run.failure = "exec: no command";
    return run;
  }
  int fds[2];
  // Close-on-exec keeps these ends out of programs that other threads start meanwhile. The copies
  // made by dup2 below lack the flag, so this child keeps its output.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    run.failure = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  Fd read_end{fds[0]};
  Fd write_end{fds[1]};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDERR_FILENO);
  // Group 0 means a new group whose id is the child's own pid, which is what the kill by -pid
  // relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  // The child starts with default signal dispositions and nothing blocked,
  // whatever the server set for its own threads.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // While this process held a write end, the pipe would never report its end.
  write_end.Close();
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    run.failure = rc == ENOENT ? "exec: \"" + argv[0] + "\": executable file not found in $PATH"
                               : "exec: \"" + argv[0] + "\": " + std::strerror(rc);
    return run;
  }

  // The child stays unreaped (a zombie) until its group has been killed, so
  // the group id cannot be reused by another process in between.
  auto exited = [&] {
    siginfo_t info{};
    // When nothing has exited the call still succeeds but leaves si_pid at 0, hence the second
    // test. WNOWAIT leaves the child to be reaped later.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  const auto until = std::chrono::steady_clock::now() + deadline;
  bool killed = false;
  bool open = true;
  char buf[4096];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // One last look, so a program that finished right at the deadline is not reported as killed.
      killed = !exited();
      break;
    }
    if (open) {
      pollfd p{read_end.fd, POLLIN, 0};
      // The wait is capped at 50 ms so that an exit is noticed even while a silent helper keeps
      // the pipe open.
      const int n = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
      if (n > 0) {
        const ssize_t got = ::read(read_end.fd, buf, sizeof buf);
        if (got > 0) {
          run.output.append(buf, static_cast<std::size_t>(got));
          continue;
        }
        if (got == 0) open = false;  // every writer is gone
      }
    } else {
      ::usleep(10000);
    }
    if (exited()) break;
  }
  // The program's helpers go with it, whether it finished or ran out of time.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever is still buffered in the pipe.
  ::fcntl(read_end.fd, F_SETFL, O_NONBLOCK);
  // Non-blocking mode ends this loop once the pipe is empty, even if a process that left the group
  // still holds it open.
  for (ssize_t got; open && (got = ::read(read_end.fd, buf, sizeof buf)) > 0;) {
    run.output.append(buf, static_cast<std::size_t>(got));
  }
  // A kill at the deadline takes precedence over the wait status, which would only name the
  // signal.
  run.failure = killed ? "killed after deadline of " + std::to_string(deadline.count()) + " ms" : WaitText(status);
  return run;
}

}  // namespace pos::util
