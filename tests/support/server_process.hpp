#pragma once
// The real pos-server binary as a child process, in a scratch working
// directory with a generated configuration over the test database.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.hpp"

namespace pos::testing {

std::string ReadFile(const std::filesystem::path& p);

// A scratch working directory with infra/ inside, removed afterwards.
class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& rel, const std::string& text) const;

 private:
  std::filesystem::path path_;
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
  Child(const std::filesystem::path& dir, std::optional<std::string> env_mode);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Signal(int sig) const;
  pid_t pid() const { return pid_; }
  std::string Stdout() const { return ReadFile(dir_ / "stdout.txt"); }
  std::string Stderr() const { return ReadFile(dir_ / "stderr.txt"); }
  bool Running();

  // Waits for the exit; kills the child after the time-out.
  Exit Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Waits until standard error holds the text; false when the child ended or
  // the time passed first.
  bool WaitForStderr(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(15));

 private:
  void Record(int st);

  std::filesystem::path dir_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Exit exit_;
};

struct YamlOptions {
  std::string port = "\"0\"";  // as written in the file
  std::string log_level = "info";
  std::string log_format = "text";
  std::string secret = "process-secret-of-forty-bytes-0123456789";
  std::optional<config::Database> db;  // nullopt: the test database

  YamlOptions& Port(std::string v) { port = std::move(v); return *this; }
  YamlOptions& Level(std::string v) { log_level = std::move(v); return *this; }
  YamlOptions& Format(std::string v) { log_format = std::move(v); return *this; }
  YamlOptions& Secret(std::string v) { secret = std::move(v); return *this; }
  YamlOptions& Db(config::Database v) { db = std::move(v); return *this; }
};

// A configuration file's text over the test database and object store.
std::string ConfigYaml(const YamlOptions& o);

// The port from "Server starting on port N"; 0 when there is none.
unsigned short StartedPort(const std::string& err);

}  // namespace pos::testing
