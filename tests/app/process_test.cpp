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

#include "tests/support/server_process.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Matches a single line with at least one character after the stamp. The dot does not match a
// newline, so longer output has to go through Lines first.
const std::regex kStampedLine(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} .+$)");

// A newline at the end of the text adds no empty last entry, so one log line gives a vector of
// size one. Empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Every line carries the local date-and-time prefix.
bool AllStamped(const std::string& text) {
  const auto lines = Lines(text);
  // No output counts as a failure. Otherwise a process that exits without a word would pass the
  // checks on its error text.
  if (lines.empty()) return false;
  for (const auto& l : lines) {
    if (!std::regex_match(l, kStampedLine)) return false;
  }
  return true;
}

// Index of the first line containing text, or -1.
int LineIndex(const std::vector<std::string>& lines, std::string_view text) {
  // The -1 for a missing line also works in order checks: when a found index is expected to be
  // lower than this result, a missing second line makes the check fail.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// ---------------------------------------------------------------- start-up failures

TEST(Process, MissingConfigFileExitsTwoNamingTheModeFile) {
  struct Case {
    // No value means the variable is unset, which is a different case from set but empty. Both
    // fall back to development, as do an unknown mode and a known one in the wrong case:
    // "Production" is not "production".
    std::optional<std::string> env_mode;
    std::string file;  // the name in the refusal
  } cases[] = {
      {std::nullopt, "development"}, {"", "development"},     {"staging", "development"},
      {"Production", "development"}, {"local", "local"},      {"production", "production"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env_mode ? "ENV_MODE=" + *c.env_mode : "ENV_MODE unset");
    // The directory gets no config file, so whichever name the process looks for, it must fail and
    // report that name.
    WorkDir dir;
    Child child(dir.path(), c.env_mode);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 2);
    const std::string err = child.Stderr();
    EXPECT_TRUE(std::regex_search(err, std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} failed to read config file: )")))
        << err;
    // With the quotes around it, the name must match in full, so a longer name or a path would not
    // pass.
    EXPECT_NE(err.find("\"" + c.file + "\""), std::string::npos) << err;
    EXPECT_EQ(child.Stdout(), "");
  }
}

TEST(Process, ModeChoosesItsOwnFile) {
  // Only the mode's file exists; its content is what refuses (empty level).
  struct Case {
    // The three files also cover three spellings of the name: with .yaml, with .yml and with no
    // extension.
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
    // Status 1 is the proof that the file was found and read, since the empty log level is refused
    // after that. A missing file would give status 2.
    EXPECT_EQ(e.status, 1) << child.Stderr();
  }
}

TEST(Process, UndecodableConfigExitsTwo) {
  // A number key given "abc" (appended to the postgresql section), and a file
  // that is not YAML at all.
  std::string text_for_number = ConfigYaml(YamlOptions());
  // The new key goes right behind this line, so the text and indentation must match what
  // ConfigYaml writes for the postgresql section.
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
    // Both cases exit with 2, but the prefix tells the stages apart: a syntax error stops the
    // reading, while "abc" for a number is valid YAML and fails when it is put into the config.
    EXPECT_NE(child.Stderr().find(c.prefix), std::string::npos) << child.Stderr();
    EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  }
}

// Production refuses a token secret that anyone could know or guess, before
// it connects anywhere: status 2 and one stamped line naming the reason.
TEST(Process, ProductionRefusesAnEmptyShortOrShippedSecret) {
  const std::string prefix = "refusing to start in production: jwt token secret ";
  struct Case {
    std::string name;
    std::string yaml;
    std::string secret;
    std::string reason;
  } cases[] = {
      {"the shipped file", ReadFile(fs::path(SourceDir()) / "infra" / "production.yaml"),
       "change-me-production-secret", "is the shipped placeholder"},
      {"the placeholder", ConfigYaml(YamlOptions().Secret("change-me-production-secret")),
       "change-me-production-secret", "is the shipped placeholder"},
      {"10 bytes", ConfigYaml(YamlOptions().Secret("0123456789")), "0123456789", "is shorter than 32 bytes"},
      {"empty", ConfigYaml(YamlOptions().Secret("")), "", "is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure that the case has a secret key at all. Without one the process would be refusing
    // something other than the value under test.
    ASSERT_NE(c.yaml.find("secret: "), std::string::npos);
    WorkDir dir;
    dir.Write("infra/production.yaml", c.yaml);
    Child child(dir.path(), "production");
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 2);
    const std::string err = child.Stderr();
    const auto lines = Lines(err);
    // Exactly one line, so no further message, such as one about the database, may follow the
    // refusal.
    ASSERT_EQ(lines.size(), 1u) << err;
    EXPECT_TRUE(std::regex_match(lines[0], kStampedLine)) << err;
    EXPECT_TRUE(lines[0].ends_with(" " + prefix + c.reason)) << err;
    // The refusal must not print the secret. The empty case is left out because find reports a
    // match at 0 for an empty string, which would fail the check.
    if (!c.secret.empty()) {
      EXPECT_EQ(err.find(c.secret), std::string::npos) << err;
    }
    EXPECT_EQ(child.Stdout(), "");
  }
}

// A production secret of its own starts the service; development keeps
// starting with a short one, as its shipped file has.
TEST(Process, ASecretOfItsOwnStartsProduction) {
  struct Case {
    std::string mode;
    // The short value starts development although production refuses anything under 32 bytes, so
    // the length rule depends on the mode.
    std::string secret;
  } cases[] = {{"production", "9c1f4b7e2a8d5f0c3e6b9a2d5c8f1e4b7a0d3c6f"}, {"development", "short"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    WorkDir dir;
    dir.Write("infra/" + c.mode + ".yaml", ConfigYaml(YamlOptions().Secret(c.secret)));
    Child child(dir.path(), c.mode);
    // The signal is sent after this line has appeared, so the test covers the stop of a running
    // server and not an interrupted start.
    ASSERT_TRUE(child.WaitForStderr("Server starting on port")) << child.Stderr();
    child.Signal(SIGTERM);
    Exit e = child.Wait();
    ASSERT_TRUE(e.exited);
    EXPECT_EQ(e.status, 0) << child.Stderr();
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
    // The level is looked for with its quotes, so the empty one must show up as a visible pair of
    // quotes in the message.
    EXPECT_NE(err.find("\"" + level + "\""), std::string::npos) << err;
    // The logger comes before the database.
    EXPECT_EQ(child.Stdout().find("Successfully connected"), std::string::npos);
  }
}

TEST(Process, UnreachableDatabaseExitsOne) {
  config::Database d = TestDatabase();
  d.Host = "127.0.0.1";
  // Nothing is expected to listen on a port that was just free, so the connection is refused at
  // once instead of running into a timeout.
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
  // Host, user and database stay those of the working test database, so the password is the one
  // thing that can cause the failure.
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
  // The port is left at zero, so the kernel picks a free one on bind and getsockname reads it
  // back. The test then needs no fixed port number.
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
  // The socket has to stay open until the child has ended, or the port would be free when the
  // child tries it. It is closed before the first ASSERT, which could leave the test early.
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
  // Must be an ASSERT: the next line uses the index, and -1 would read outside the vector.
  ASSERT_GE(starting, 0) << err;
  EXPECT_TRUE(std::regex_match(lines[starting], kStampedLine)) << lines[starting];
  EXPECT_LT(starting, LineIndex(lines, "Failed to start server: ")) << err;
  // The database is connected before the port is taken, so this message appears even though the
  // start fails.
  EXPECT_NE(child.Stdout().find("Successfully connected to PostgreSQL database"), std::string::npos);
}

TEST(Process, PortHeldByAnotherServerInstanceExitsOne) {
  // A running server of ours shares its sockets between its own threads only.
  TestServer other(std::make_shared<router::Engine>());
  WorkDir dir;
  // The other server lives until the end of the test and so holds its port for the whole life of
  // the child. If two processes could share a port, the child would start and never exit with 1.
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
    // The client lives in its own block, so it is gone before SIGTERM and no connection of its own
    // is there to delay the shutdown.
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
  // Both indexes are used to read lines below, so these checks have to stop the test when a line
  // is missing. The second one also fixes the order of the two messages.
  ASSERT_GE(shutting, 0) << child.Stderr();
  ASSERT_GT(exited, shutting) << child.Stderr();
  for (int i : {shutting, exited}) EXPECT_TRUE(std::regex_match(err[i], kStampedLine)) << err[i];
  // A full match on the whole line, so nothing may stand before the stamp or after the message.
  EXPECT_TRUE(std::regex_match(err[shutting], std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Shutting down server\.\.\.)")));
  EXPECT_TRUE(std::regex_match(err[exited], std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Server exited gracefully)")));
  EXPECT_EQ(LineIndex(err, "Failed to start server"), -1);

  // The two streams carry different things: the stamped lines for start and stop go to standard
  // error, the database message and the application's log to standard output.
  const auto out = Lines(child.Stdout());
  const int connected = LineIndex(out, "Successfully connected to PostgreSQL database");
  const int hello = LineIndex(out, "helloworld");
  ASSERT_GE(connected, 0) << child.Stdout();
  ASSERT_GT(hello, connected) << child.Stdout();
  EXPECT_EQ(out[connected], "Successfully connected to PostgreSQL database");
  // A line starting with "time=" is the text format, which shows that "JSON" in capitals did not
  // select JSON output. The level is written in lower case although it was configured as "INFO".
  EXPECT_TRUE(out[hello].starts_with("time=")) << out[hello];
  EXPECT_NE(out[hello].find("level=info"), std::string::npos) << out[hello];
  EXPECT_NE(LineIndex(out, "Health Check success"), -1) << child.Stdout();
}

// "Max open files  <soft>  <hard>  files" of a running process.
std::pair<std::string, std::string> OpenFileLimits(pid_t pid) {
  std::smatch m;
  // The text needs a name of its own because the match results point into it. The strings are
  // copied out on return. If the line is not found, both come back empty.
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/limits");
  if (!std::regex_search(text, m, std::regex(R"(Max open files\s+(\S+)\s+(\S+))"))) return {};
  return {m[1], m[2]};
}

TEST(Process, TakesTheHardLimitOfOpenFiles) {
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  // An infinite limit would not read as a number in /proc, and with a hard limit of 256 or less
  // the lowered soft limit would leave nothing to raise.
  if (before.rlim_max == RLIM_INFINITY || before.rlim_max <= 256) GTEST_SKIP() << "no finite hard limit to raise to";
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions()));
  std::optional<Child> child;
  {
    // The child starts with a low soft limit, inherited from here.
    rlimit low = before;
    // Lowers the soft limit alone. The hard limit stays, so the test process can go back to its
    // old value afterwards without extra rights.
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // The child inherits the limits in force at this moment, so they are lowered just before and
    // restored right after. The optional lets it start inside the block and live on after it.
    child.emplace(dir.path(), std::nullopt);
    ::setrlimit(RLIMIT_NOFILE, &before);
  }
  ASSERT_TRUE(child->WaitForStderr("Server starting on port")) << child->Stderr();
  const auto [soft, hard] = OpenFileLimits(child->pid());
  EXPECT_EQ(hard, std::to_string(before.rlim_max));
  // Equal values show that the server raised its own limit from 256 to the hard one.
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
  // A failed connect gives -1, and so does a send that takes less than all the bytes. On success
  // the caller owns the socket and closes it.
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  if (::send(s, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return -1;
  return s;
}

std::string ReadAll(int s) {
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(s, buf, sizeof buf, 0);
    // Stops at the peer's close (0) and at an error (-1) alike. Until then it blocks, so the
    // return itself tells the caller that the connection has ended.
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
  // With no bytes to send the helper just connects, as a send of 0 bytes counts as complete.
  int idle = SendRaw(port, "");
  ASSERT_GE(idle, 0);
  // Gives the server time to accept both connections and read the half request before the signal
  // arrives.
  std::this_thread::sleep_for(200ms);

  child.Signal(SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(child.WaitForStderr("Shutting down server..."));
  EXPECT_EQ(ReadAll(idle), "");  // closed without an answer
  // A little under the window of 2 s, to allow for timing. It proves that the idle connection was
  // kept for a while and not cut off at the signal.
  EXPECT_GE(std::chrono::steady_clock::now() - signalled, 1500ms);
  ::close(idle);
  child.Signal(SIGTERM);
  child.Signal(SIGINT);
  // Time for the extra signals to do harm, if they could. The process must still be there
  // afterwards and must not have reported its exit.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(child.Running());  // still waiting for the running request
  EXPECT_EQ(child.Stderr().find("Server exited gracefully"), std::string::npos);

  // The request completes and is answered; then the process ends normally.
  ASSERT_EQ(::send(busy, "\r\n", 2, 0), 2);
  // Reads to the end of the connection, so the server must also close it after this last answer.
  // If it were kept alive, the read would hang.
  const std::string answer = ReadAll(busy);
  ::close(busy);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK")) << answer;
  EXPECT_NE(answer.find("Healthy!!"), std::string::npos);

  Exit e = child.Wait();
  ASSERT_TRUE(e.exited);
  EXPECT_EQ(e.status, 0);
  const auto err = Lines(child.Stderr());
  // Adds one for each line with the message. Three signals were sent, but the shutdown may begin
  // once.
  int count = 0;
  for (const auto& l : err) count += l.find("Shutting down server...") != std::string::npos;
  EXPECT_EQ(count, 1) << child.Stderr();
  EXPECT_NE(LineIndex(err, "Server exited gracefully"), -1) << child.Stderr();
}

// A JSON object nested `levels` deep under key "a", ending in the value.
std::string NestedObject(int levels, std::string_view value = "1") {
  // For 2 levels and the value 1 the result is {"a":{"a":1}}. The value is pasted in as it is, so
  // a string has to bring its own quotes. Built in loops, the text costs no recursion here.
  std::string s;
  for (int i = 0; i < levels; ++i) s += "{\"a\":";
  s += value;
  s.append(static_cast<size_t>(levels), '}');
  return s;
}

// Bodies nested far deeper than any request needs are refused while they are
// read, so nothing walks them recursively later: the process stays up even on
// 1 MiB thread stacks, where a few thousand levels took a worker's stack.
TEST(Process, DeepBodiesAreRefusedOnSmallStacks) {
  rlimit before{};
  ::getrlimit(RLIMIT_STACK, &before);
  WorkDir dir;
  dir.Write("infra/development.yaml", ConfigYaml(YamlOptions()));
  std::optional<Child> child;
  {
    // Threads take the stack limit the process starts with as their size.
    rlimit small = before;
    // 1 MiB is the soft limit. As with the open files above, it is set just for the start of the
    // child and then put back.
    small.rlim_cur = 1024 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_STACK, &small), 0);
    child.emplace(dir.path(), std::nullopt);
    ::setrlimit(RLIMIT_STACK, &before);
  }
  ASSERT_TRUE(child->WaitForStderr("Server starting on port")) << child->Stderr();
  HttpClient client(StartedPort(child->Stderr()));
  const Headers json{{"Content-Type", "application/json"}};
  // Creates an organization with its outlet and admin through the API, because the table and user
  // requests below need real ids and a token.
  auto signup = client.Post("/api/v1/organizations",
                            R"({"organization_name":"Deep","plan_type":"basic","admin_name":"Deep",
                                "admin_email":"deep@example.com","admin_password":"secret123",
                                "outlet_name":"Deep","outlet_currency":"IDR"})",
                            json);
  ASSERT_EQ(signup.status, 200) << signup.body;
  const std::string outlet = signup.Json()["data"]["default_outlet"]["id"];
  const std::string user = signup.Json()["data"]["admin_user"]["id"];
  auto login = client.Post("/api/v1/auth/login", R"({"email":"deep@example.com","password":"secret123"})", json);
  ASSERT_EQ(login.status, 200) << login.body;
  Headers auth = json;
  auth.emplace_back("Authorization", "Bearer " + login.Json()["data"]["token"].get<std::string>());

  // Joins the body as text, so the deep metadata reaches the server untouched and is never parsed
  // or dumped in the test process.
  const auto table = [&](const std::string& name, const std::string& metadata) {
    return R"({"outlet_id":")" + outlet + R"(","table_name":")" + name +
           R"(","position_x":1,"position_y":1,"capacity":2,"metadata":)" + metadata + "}";
  };
  struct Case {
    std::string name, method, target, body;
  } cases[] = {
      {"sign-in", "POST", "/api/v1/auth/login", std::string(10000, '[') + std::string(10000, ']')},
      {"table metadata", "POST", "/api/v1/tables", table("Deep", NestedObject(9999))},
      {"user permissions", "PUT", "/api/v1/users/" + user, R"({"name":"Deep","permissions":)" + NestedObject(9999) + "}"},
  };
  const std::string permissions = "SELECT coalesce(permissions::text, 'NULL') FROM users WHERE id = '" + user + "'";
  // Read before the requests, so the check after them can show that the refused update left the
  // column alone. The coalesce turns a missing value into text that can be compared.
  const std::string kept = Scalar(permissions);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client.Do(c.method, c.target, c.body, auth);
    EXPECT_EQ(res.status, 400) << res.body;
    // Checked after each request, so a crash is reported under the case that caused it and ends
    // the loop.
    ASSERT_TRUE(child->Running()) << child->Stderr();
  }
  EXPECT_EQ(Count("SELECT count(*) FROM tables"), 0);
  EXPECT_EQ(Scalar(permissions), kept);

  // Depth that requests do use is stored and answered as sent.
  const std::string metadata = NestedObject(32, "\"x\"");
  auto made = client.Post("/api/v1/tables", table("T32", metadata), auth);
  ASSERT_EQ(made.status, 200) << made.body;
  const std::string id = made.Json()["data"]["id"];
  auto got = client.Get("/api/v1/tables/" + id, auth);
  ASSERT_EQ(got.status, 200) << got.body;
  // The dump has no spaces and each level has a single key, so it must equal the text that was
  // sent, character for character.
  EXPECT_EQ(got.Json()["data"]["metadata"].dump(), metadata);

  // The same server still answers after all the refused bodies, and then stops with status 0.
  EXPECT_EQ(client.Get("/health").status, 200);
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait().status, 0);
}

}  // namespace
}  // namespace pos::testing
