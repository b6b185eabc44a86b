#pragma once
// Process configuration, read once from infra/<mode>.yaml.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace pos::config {

struct Server {
  std::string Port;
  std::string BaseUrl;
  std::string LocalUrl;
  // After SIGTERM, how long open connections are still read for requests
  // already on their way (`drain-window-in-second`; absent: 2, 0: none).
  int DrainWindowInSecond = 2;

  std::chrono::seconds DrainWindow() const { return std::chrono::seconds(std::max(0, DrainWindowInSecond)); }
};

struct Database {
  std::string Host;
  std::string Port;
  std::string DB;
  std::string Driver;
  std::string Username;
  std::string Password;
  std::string SslMode;
  bool Debug = false;
  int MaxIdleConnectionsInSecond = 0;
  int MaxOpenConnectionsInSecond = 0;
  std::int64_t ConnectionMaxLifetimeInSecond = 0;
  // Deadlines, in seconds (0: none). Statement and lock time-outs are set on
  // every connection; the pool wait bounds getting a connection, a new one's
  // connect included.
  int StatementTimeoutInSecond = 10;
  int LockTimeoutInSecond = 5;
  int PoolWaitTimeoutInSecond = 5;

  // Keyword/value connection text. The session zone is Asia/Jakarta for every
  // connection; libpq has no TimeZone keyword, so it travels as a session
  // option, as do the statement and lock time-outs.
  std::string DSN() const;
  std::chrono::seconds ConnectionMaxLifetime() const { return std::chrono::seconds(ConnectionMaxLifetimeInSecond); }
  std::chrono::seconds PoolWaitTimeout() const { return std::chrono::seconds(PoolWaitTimeoutInSecond); }
};

struct Token {
  int ExpiresTTL = 0;
  std::string Secret;
};

struct Jwt {
  ::pos::config::Token Token;
};

struct Log {
  std::string LogFormat;
  std::string LogLevel;
};

struct S3Config {
  std::string AccessKeyID;
  std::string AccessKeySecret;
  std::string Endpoint;
  std::string BucketName;
  std::string PhotoFolder;
  std::string LogLevel;
  std::string HostURL;

  const std::string& GetAccessKeyID() const { return AccessKeyID; }
  const std::string& GetAccessKeySecret() const { return AccessKeySecret; }
  const std::string& GetEndpoint() const { return Endpoint; }
  const std::string& GetBucketName() const { return BucketName; }
  const std::string& GetHostURL() const { return HostURL; }
  const std::string& GetPhotoFolder() const { return PhotoFolder; }
  const std::string& GetLogLevel() const { return LogLevel; }
};

struct Config {
  ::pos::config::Server Server;
  ::pos::config::Database Database;
  ::pos::config::Jwt Jwt;
  ::pos::config::Log Log;
  ::pos::config::S3Config S3Config;

  const std::string& Port() const { return Server.Port; }
  const std::string& LogLevel() const { return Log.LogLevel; }
  const std::string& LogFormat() const { return Log.LogFormat; }
};

// Config failures carry the exit status the process must end with.
enum class LoadFailure { Read, Decode };
struct LoadError {
  LoadFailure failure;
  std::string message;  // full text: "failed to read config file: ..." or "failed to unmarshal config: ..."
};

// The mode named by ENV_MODE, "development" unless it is one of the valid modes.
std::string ModeFromEnv();

// In production the token secret must be set, at least kMinProductionSecretBytes
// long and none of the placeholders shipped in infra/: the one-line reason to
// refuse the start, or nullopt. Other modes take any secret.
inline constexpr std::size_t kMinProductionSecretBytes = 32;
std::optional<std::string> ProductionSecretRefusal(std::string_view mode, const Config& cfg);

// Reads "infra/<mode>" (yaml, yml, then no extension) under the working directory
// on the first call; later calls return the same record or the same failure.
const std::expected<Config, LoadError>& LoadConfig();

// The reading steps, for tests and for LoadConfig itself.
std::expected<Config, LoadError> LoadFile(const std::string& base_path);
std::expected<Config, LoadError> Decode(const std::string& yaml_text);

}  // namespace pos::config
