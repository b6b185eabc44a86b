// The real pos-server binary as a child process: configuration choice, exit
// statuses, output streams, serving and the signal-driven shutdown.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

extern char** environ;

namespace pos::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A scratch working directory with infra/ inside, removed afterwards.
class WorkDir {
 public:
  WorkDir() {
    std::string tmpl = (fs::temp_directory_path() / "pos-proc-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    fs::create_directories(path_ / "infra");
  }
  ~WorkDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream out(path_ / rel, std::ios::binary);
    out << text;
  }

 private:
  fs::path path_;
};

struct Exit {
  bool exited = false;  // false: killed by a signal or by the time-out
  int status = -1;
  bool timed_out = false;
};

// pos-server in dir, with ENV_MODE as given (nullopt: unset); stdout and stderr
// go to files in dir. A child still running at destruction is killed.
class Child {
 public:
  Child(const fs::path& dir, std::optional<std::string> env_mode) : dir_(dir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).starts_with("ENV_MODE=")) continue;
      env.emplace_back(*e);
    }
    if (env_mode) env.push_back("ENV_MODE=" + *env_mode);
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
      if (o < 0 || e < 0 || n < 0 || ::chdir(wd.c_str()) != 0) ::_exit(127);
      ::dup2(n, 0);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (!reaped_) {
      ::kill(pid_, SIGKILL);
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }

  void Signal(int sig) const { ::kill(pid_, sig); }
  pid_t pid() const { return pid_; }
  std::string Stdout() const { return ReadFile(dir_ / "stdout.txt"); }
  std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
  bool Running() {
    if (reaped_) return false;
    int st;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == 0) return true;
    Record(st);
    return false;
  }

  // Waits for the exit; kills the child after the time-out.
  Exit Wait(std::chrono::milliseconds timeout = 20s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
      if (std::chrono::steady_clock::now() >= until) {
        ::kill(pid_, SIGKILL);
        int st;
        ::waitpid(pid_, &st, 0);
        reaped_ = true;
        exit_ = Exit{false, -1, true};
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return exit_;
  }

  // Waits until standard error holds the text; false when the child ended or
  // the time passed first.
  bool WaitForStderr(std::string_view text, std::chrono::milliseconds timeout = 15s) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
      if (Stderr().find(text) != std::string::npos) return true;
      if (!Running()) return Stderr().find(text) != std::string::npos;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  void Record(int st) {
    reaped_ = true;
    if (WIFEXITED(st)) exit_ = Exit{true, WEXITSTATUS(st), false};
  }

  fs::path dir_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Exit exit_;
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

struct YamlOptions {
  std::string port = "\"0\"";  // as written in the file
  std::string log_level = "info";
  std::string log_format = "text";
  std::optional<config::Database> db;  // nullopt: the test database

  YamlOptions& Port(std::string v) { port = std::move(v); return *this; }
  YamlOptions& Level(std::string v) { log_level = std::move(v); return *this; }
  YamlOptions& Format(std::string v) { log_format = std::move(v); return *this; }
  YamlOptions& Db(config::Database v) { db = std::move(v); return *this; }
};

std::string ConfigYaml(const YamlOptions& o) {
  const config::Database d = o.db ? *o.db : TestDatabase();
  std::ostringstream y;
  y << "server:\n  port: " << o.port << "\n  common-url: http://localhost\n"
    << "postgresql:\n  host: " << d.Host << "\n  port: " << Quoted(d.Port) << "\n  db: " << d.DB
    << "\n  driver: postgres\n  username: " << d.Username << "\n  password: " << Quoted(d.Password)
    << "\n  ssl-mode: disable\n  debug: false\n"
    << "jwt:\n  token:\n    expires-ttl: 48\n    secret: process-secret\n"
    << "log:\n  log_format: " << Quoted(o.log_format) << "\n  log_level: " << Quoted(o.log_level) << "\n"
    << "s3:\n  endpoint: " << RequireEnv("POS_TEST_S3_ENDPOINT") << "\n  bucket_name: "
    << RequireEnv("POS_TEST_S3_BUCKET") << "\n  access_key_id: " << RequireEnv("POS_TEST_S3_ACCESS_KEY")
    << "\n  access_key_secret: " << RequireEnv("POS_TEST_S3_SECRET") << "\n";
  return y.str();
}


// The port from "Server starting on port N".
unsigned short StartedPort(const std::string& err) {
  std::smatch m;
  if (!std::regex_search(err, m, std::regex("Server starting on port (\\d+)"))) return 0;
  return static_cast<unsigned short>(std::stoi(m[1]));
}

const std::regex kStampedLine(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+$)");

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every line carries the local date-and-time prefix.
bool AllStamped(const std::string& text) {
  const auto lines = Lines(text);
  if (lines.empty()) return false;
  for (const auto& l : lines) {
    if (!std::regex_match(l, kStampedLine)) return false;
  }
  return true;
}

// Index of the first line containing text, or -1.
int LineIndex(const std::vector<std::string>& lines, std::string_view text) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- start-up failures

TEST(Process, MissingConfigFileExitsTwoNamingTheModeFile) {
  struct Case {
    std::optional<std::string> env_mode;
    std::string file;  // the name in the refusal
  } cases[] = {
      {std::nullopt, "development"}, {"", "development"},     {"staging", "development"},
      {"Production", "development"}, {"local", "local"},      {"production", "production"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env_mode ? "ENV_MODE=" + *c.env_mode : "ENV_MODE unset");
    WorkDir dir;
    Child child(dir.path(), c.env_mode);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 2);
    const std::string err = child.Stderr();
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} failed to read config file: )")))
        << err;
    EXPECT_NE(err.find("\"" + c.file + "\""), std::string::npos) << err;
    EXPECT_EQ(child.Stdout(), "");
  }
}

TEST(Process, ModeChoosesItsOwnFile) {
  // Only the mode's file exists; its content is what refuses (empty level).
  struct Case {
    std::optional<std::string> env_mode;
    std::string file;
  } cases[] = {{"local", "infra/local.yaml"}, {"production", "infra/production.yml"}, {"Production", "infra/development"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WorkDir dir;
    dir.Write(c.file, ConfigYaml(YamlOptions().Level("")));
    Child child(dir.path(), c.env_mode);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1) << child.Stderr();
  }
}

TEST(Process, UndecodableConfigExitsTwo) {
  // A number key given "abc" (appended to the postgresql section), and a file
  // that is not YAML at all.
  std::string text_for_number = ConfigYaml(YamlOptions());
  const std::string anchor = "  debug: false\n";
  text_for_number.insert(text_for_number.find(anchor) + anchor.size(), "  max-open-connections-in-second: abc\n");
  struct Case {
    std::string name;
    std::string yaml;
    std::string prefix;
  } cases[] = {
      {"text for a number", text_for_number, "failed to unmarshal config: "},
      {"syntax error", "server:\n  port: [8080\nlog: {", "failed to read config file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WorkDir dir;
    dir.Write("infra/development.yaml", c.yaml);
    Child child(dir.path(), std::nullopt);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 2);
    EXPECT_NE(child.Stderr().find(c.prefix), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  }
}

TEST(Process, RefusedLogLevelExitsOneNamingIt) {
  for (std::string level : {"", "verbose"}) {
    SCOPED_TRACE("log_level=" + level);
    WorkDir dir;
    dir.Write("infra/development.yaml", ConfigYaml(YamlOptions().Level(level)));
    Child child(dir.path(), std::nullopt);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 1);
    const std::string err = child.Stderr();
    EXPECT_TRUE(AllStamped(err)) << err;
    EXPECT_NE(err.find("\"" + level + "\""), std::string::npos) << err;
    // The logger comes before the database.
    EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  }
}

TEST(Process, UnreachableDatabaseExitsOne) {
  config::Database d = TestDatabase();
  d.Host = "127.0.0.1";
  d.Port = std::to_string(FreePort());
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions().Db(d)));
  Child child(dir.path(), std::nullopt);
  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 1);
  const std::string err = child.Stderr();
  EXPECT_TRUE(AllStamped(err)) << err;
  EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  EXPECT_EQ(err.find("Server starting"), std::string::npos);
}

TEST(Process, WrongDatabasePasswordExitsOne) {
  config::Database d = TestDatabase();
  d.Password = "not-the-password";
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions().Db(d)));
  Child child(dir.path(), std::nullopt);
  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  // The refusal is reported; the secret itself is not repeated.
  EXPECT_EQ(child.Stderr().find("not-the-password"), std::string::npos) << child.Stderr();
}

TEST(Process, TakenPortExitsOneWithFailedToStart) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string port = std::to_string(ntohs(a.sin_port));

  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions().Port(port)));
  Child child(dir.path(), std::nullopt);
  Exit e = child.Wait();
  ::close(s);
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 1);
  const std::string err = child.Stderr();
  EXPECT_TRUE(std::regex_search(
      err, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Failed to start server: listen tcp :)" + port +
                      ": bind: address already in use")))
      << err;
  // The starting line, with the configured port, comes before the failure.
  const auto lines = Lines(err);
  const int starting = LineIndex(lines, "Server starting on port " + port);
  ASSERT_GE(starting, 0) << err;
  EXPECT_TRUE(std::regex_match(lines[starting], kStampedLine)) << lines[starting];
  EXPECT_LT(starting, LineIndex(lines, "Failed to start server: ")) << err;
  EXPECT_NE(child.Stdout().find("Successfully connected to PostgreSQL database"), std::string::npos);
}

TEST(Process, PortHeldByAnotherServerInstanceExitsOne) {
  // A running server of ours shares its sockets between its own threads only.
  TestServer other(std::make_shared<router::Engine>());
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions().Port(std::to_string(other.Port()))));
  Child child(dir.path(), std::nullopt);
  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(child.Stderr().find("Failed to start server: "), std::string::npos) << child.Stderr();
}

// ---------------------------------------------------------------- serving and shutdown

TEST(Process, ServesAndStopsGracefullyOnSigterm) {
  WorkDir dir;
  // Upper-case level works; "JSON" is not "json" and gives text lines; the port
  // is written as a YAML number.
  const unsigned short port = FreePort();
  dir.Write("infra/development.yaml",
            ConfigYaml(YamlOptions().Port(std::to_string(port)).Level("INFO").Format("JSON")));
  Child child(dir.path(), std::nullopt);
  ASSERT_TRUE(child.WaitForStderr("Server starting on port")) << child.Stderr();
  EXPECT_EQ(StartedPort(child.Stderr()), port);

  {
    HttpClient client(port);
    auto res = client.Get("/health");
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, R"({"status":"Healthy!!"})");
  }

  child.Signal(SIGTERM);
  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 0);

  const auto err = Lines(child.Stderr());
  const int shutting = LineIndex(err, "Shutting down server...");
  const int exited = LineIndex(err, "Server exited gracefully");
  ASSERT_GE(shutting, 0) << child.Stderr();
  ASSERT_GT(exited, shutting) << child.Stderr();
  for (int i : {shutting, exited}) EXPECT_TRUE(std::regex_match(err[i], kStampedLine)) << err[i];
  EXPECT_TRUE(std::regex_match(err[shutting], std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Shutting down server\.\.\.)")));
  EXPECT_TRUE(std::regex_match(err[exited], std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Server exited gracefully)")));
  EXPECT_EQ(LineIndex(err, "Failed to start server"), -1);

  const auto out = Lines(child.Stdout());
  const int connected = LineIndex(out, "Successfully connected to PostgreSQL database");
  const int hello = LineIndex(out, "helloworld");
  ASSERT_GE(connected, 0) << child.Stdout();
  ASSERT_GT(hello, connected) << child.Stdout();
  EXPECT_EQ(out[connected], "Successfully connected to PostgreSQL database");
  EXPECT_TRUE(out[hello].starts_with("time=")) << out[hello];
  EXPECT_NE(out[hello].find("level=info"), std::string::npos) << out[hello];
  EXPECT_NE(LineIndex(out, "Health Check success"), -1) << child.Stdout();
}

// "Max open files  <soft>  <hard>  files" of a running process.
std::pair<std::string, std::string> OpenFileLimits(pid_t pid) {
  std::smatch m;
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/limits");
  if (!std::regex_search(text, m, std::regex(R"(Max open files\s+(\S+)\s+(\S+))"))) return {};
  return {m[1], m[2]};
}

TEST(Process, TakesTheHardLimitOfOpenFiles) {
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  if (before.rlim_max == RLIM_INFINITY || before.rlim_max <= 256) GTEST_SKIP() << "no finite hard limit to raise to";
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions()));
  std::optional<Child> child;
  {
    // The child starts with a low soft limit, inherited from here.
    rlimit low = before;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    child.emplace(dir.path(), std::nullopt);
    ::setrlimit(RLIMIT_NOFILE, &before);
  }
  ASSERT_TRUE(child->WaitForStderr("Server starting on port")) << child->Stderr();
  const auto [soft, hard] = OpenFileLimits(child->pid());
  EXPECT_EQ(hard, std::to_string(before.rlim_max));
  EXPECT_EQ(soft, hard);
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait().status, 0);
}

TEST(Process, SigintStopsGracefullyToo) {
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions()));
  Child child(dir.path(), std::nullopt);
  ASSERT_TRUE(child.WaitForStderr("Server starting on port")) << child.Stderr();
  child.Signal(SIGINT);
  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 0);
  EXPECT_NE(child.Stderr().find("Server exited gracefully"), std::string::npos);
}

// Connects to the loopback port and sends raw bytes; the socket stays open.
int SendRaw(unsigned short port, std::string_view bytes) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  if (::send(s, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return -1;
  return s;
}

std::string ReadAll(int s) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(Process, SecondSignalDuringShutdownChangesNothing) {
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions()));
  Child child(dir.path(), std::nullopt);
  ASSERT_TRUE(child.WaitForStderr("Server starting on port")) << child.Stderr();
  const unsigned short port = StartedPort(child.Stderr());
  ASSERT_NE(port, 0);

  // A request half sent keeps the shutdown waiting for it; an idle connection
  // is closed when the drain window (2 s by default) ends.
  int busy = SendRaw(port, "GET /health HTTP/1.1\r\nHost: x\r\n");
  ASSERT_GE(busy, 0);
  int idle = SendRaw(port, "");
  ASSERT_GE(idle, 0);
  std::this_thread::sleep_for(200ms);

  child.Signal(SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(child.WaitForStderr("Shutting down server..."));
  EXPECT_EQ(ReadAll(idle), "");  // closed without an answer
  EXPECT_GE(std::chrono::steady_clock::now() - signalled, 1500ms);
  ::close(idle);
  child.Signal(SIGTERM);
  child.Signal(SIGINT);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(child.Running());  // still waiting for the running request
  EXPECT_EQ(child.Stderr().find("Server exited gracefully"), std::string::npos);

  // The request completes and is answered; then the process ends normally.
  ASSERT_EQ(::send(busy, "\r\n", 2, 0), 2);
  const std::string answer = ReadAll(busy);
  ::close(busy);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
  EXPECT_NE(answer.find("Healthy!!"), std::string::npos);

  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 0);
  const auto err = Lines(child.Stderr());
  int count = 0;
  for (const auto& l : err) count += l.find("Shutting down server...") != std::string::npos;
  EXPECT_EQ(count, 1) << child.Stderr();
  EXPECT_NE(LineIndex(err, "Server exited gracefully"), -1) << child.Stderr();
}

}  // namespace
}  // namespace pos::testing
