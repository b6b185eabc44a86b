/*
 * Starts the server binary in a scratch directory and watches it from outside, through its output
 * files and exit status. A test writes the generated configuration into a WorkDir, starts a Child
 * there, waits for a line on standard error and can read the port from it. Wait and WaitForStderr
 * both poll through Running, which collects the exit status once; reaped_ then keeps later calls
 * from waiting for the same process again.
 */
#include "tests/support/server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/test_env.hpp"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace pos::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so polling may begin before the child has
// created its output files.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

WorkDir::WorkDir() {
  // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
  // real path.
  std::string tmpl = (fs::temp_directory_path() / "pos-proc-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  fs::create_directories(path_ / "infra");
}

WorkDir::~WorkDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WorkDir::Write(const std::string& rel, const std::string& text) const {
  std::ofstream out(path_ / rel, std::ios::binary);
  out << text;
}

// Everything that allocates is built before the fork. An inherited ENV_MODE is dropped, so the
// child sees the given value or none.
Child::Child(const fs::path& dir, std::optional<std::string> env_mode) : dir_(dir) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).starts_with("ENV_MODE=")) continue;
    env.emplace_back(*e);
  }
  if (env_mode) env.push_back("ENV_MODE=" + *env_mode);
  // The pointers refer to the strings inside env, so env must be complete first: a later push_back
  // could move them.
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string bin = POS_SERVER_BINARY;
  char* argv[] = {bin.data(), nullptr};
  const std::string out = (dir / "stdout.txt").string(), err = (dir / "stderr.txt").string();
  const std::string wd = dir.string();

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int n = ::open("/dev/null", O_RDONLY);
    // The files are opened before chdir, so a relative dir still resolves against the parent's
    // directory. Failed setup shows up in Wait as exit status 127.
    if (o < 0 || e < 0 || n < 0 || ::chdir(wd.c_str()) != 0) ::_exit(127);
    ::dup2(n, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
}

Child::~Child() {
  // UBSan writes its reports to standard error only: one from the child fails
  // the test that started it (scripts/test --sanitize).
  const std::string err = Stderr();
  if (err.find(": runtime error: ") != std::string::npos) ADD_FAILURE() << "pos-server reported:\n" << err;
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int st;
    ::waitpid(pid_, &st, 0);
  }
}

void Child::Signal(int sig) const { ::kill(pid_, sig); }

bool Child::Running() {
  if (reaped_) return false;
  int st;
  pid_t r = ::waitpid(pid_, &st, WNOHANG);
  if (r == 0) return true;
  Record(st);
  return false;
}

Exit Child::Wait(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      int st;
      ::waitpid(pid_, &st, 0);
      reaped_ = true;
      // A time-out gives {false, -1, true}, while a child that died by a signal on its own keeps
      // the default {false, -1, false}.
      exit_ = Exit{false, -1, true};
      break;
    }
    std::this_thread::sleep_for(20ms);
  }
  return exit_;
}

bool Child::WaitForStderr(std::string_view text, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (Stderr().find(text) != std::string::npos) return true;
    // Reads once more after the exit, since the text may have arrived between the first read and
    // the child's end.
    if (!Running()) return Stderr().find(text) != std::string::npos;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

void Child::Record(int st) {
  reaped_ = true;
  if (WIFEXITED(st)) exit_ = Exit{true, WEXITSTATUS(st), false};
}

namespace {
// Adds quotes without escaping, so the value must hold no quote or backslash of its own.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }
}  // namespace

std::string ConfigYaml(const YamlOptions& o) {
  const config::Database d = o.db ? *o.db : TestDatabase();
  std::ostringstream y;
  // The port goes in as given, and its default brings its own quotes, so a test controls how the
  // value is written.
  y << "server:\n  port: " << o.port << "\n  common-url: http://localhost\n"
    << "postgresql:\n  host: " << d.Host << "\n  port: " << Quoted(d.Port) << "\n  db: " << d.DB
    << "\n  driver: postgres\n  username: " << d.Username << "\n  password: " << Quoted(d.Password)
    << "\n  ssl-mode: disable\n  debug: false\n"
    << "jwt:\n  token:\n    expires-ttl: 48\n    secret: " << Quoted(o.secret) << "\n"
    << "log:\n  log_format: " << Quoted(o.log_format) << "\n  log_level: " << Quoted(o.log_level) << "\n"
    << "s3:\n  endpoint: " << RequireEnv("POS_TEST_S3_ENDPOINT") << "\n  bucket_name: "
    << RequireEnv("POS_TEST_S3_BUCKET") << "\n  access_key_id: " << RequireEnv("POS_TEST_S3_ACCESS_KEY")
    << "\n  access_key_secret: " << RequireEnv("POS_TEST_S3_SECRET") << "\n";
  return y.str();
}

unsigned short StartedPort(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(err, m, std::regex("Server starting on port (\\d+)"))) return 0;
  return static_cast<unsigned short>(std::stoi(m[1]));
}

}  // namespace pos::testing
