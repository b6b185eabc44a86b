/*
 * Turns a YAML text into a Config record and derives from it the values the start needs.
 * LoadConfig picks the file by mode and keeps the outcome for the whole process; LoadFile finds
 * and reads the file; Decode walks the sections through a Decoder, which writes only the fields
 * the text sets and remembers the first error. Defaults therefore come from the member
 * initialisers of Config, and a failure yields a LoadError instead of a half-filled record. DSN
 * and ProductionSecretRefusal work on the finished record and read no files.
 */
#include "config/config.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace pos::config {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Finds a map entry by key without regard to letter case.
YAML::Node Child(const YAML::Node& map, std::string_view key) {
  // An absent or non-map parent gives an Undefined node rather than an error, so lookups can be
  // chained: without a "jwt" section, "token" is Undefined too and the reads below it keep their
  // defaults.
  if (!map || !map.IsMap()) return YAML::Node(YAML::NodeType::Undefined);
  const std::string want = Lower(key);
  for (const auto& kv : map) {
    // The first match in map order wins, so of "Port" and "port" in one section only the earlier
    // is read.
    if (kv.first.IsScalar() && Lower(kv.first.Scalar()) == want) return kv.second;
  }
  return YAML::Node(YAML::NodeType::Undefined);
}

// Reads typed values out of a section. A failed read leaves its target as it was and the reading
// goes on, so the caller must look at error after the last read and before using the record.
struct Decoder {
  std::string error;

  void Text(const YAML::Node& map, std::string_view key, std::string& out) {
    auto n = Child(map, key);
    // A missing key and an explicit null both keep the default already in out; an empty quoted
    // text does not, it is a scalar and gets stored.
    if (!n || n.IsNull()) return;
    if (!n.IsScalar()) {
      Fail(key, "expected a text value");
      return;
    }
    // Scalar() is the text as written, so an unquoted port 8080 arrives as "8080".
    out = n.Scalar();
  }

  // Int is the field's own type, and it sets the accepted range: 3000000000 fails for an int field
  // but fits the 64-bit connection lifetime.
  template <class Int>
  void Integer(const YAML::Node& map, std::string_view key, Int& out) {
    auto n = Child(map, key);
    if (!n || n.IsNull()) return;
    if (!n.IsScalar()) {
      Fail(key, "expected a number");
      return;
    }
    std::string s = n.Scalar();
    // For a text of blanks only, the search gives npos and this erases everything; the next line
    // then computes npos + 1 = 0 and erases from 0, which is valid on an empty string.
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    if (s.empty()) {
      // An empty value means 0, not the default: lock-timeout-in-second set to "" gives 0 (no
      // time-out), while leaving the key out gives 5.
      out = 0;
      return;
    }
    Int v{};
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so "10s" parses as 10 with p on the
    // "s"; requiring p at the end rejects it. Overflow shows up in ec.
    if (ec != std::errc() || p != s.data() + s.size()) {
      Fail(key, "cannot parse '" + s + "' as int");
      return;
    }
    out = v;
  }

  void Boolean(const YAML::Node& map, std::string_view key, bool& out) {
    auto n = Child(map, key);
    if (!n || n.IsNull()) return;
    if (!n.IsScalar()) {
      Fail(key, "expected a boolean");
      return;
    }
    static constexpr std::array<std::string_view, 6> truthy{"1", "t", "true", "y", "yes", "on"};
    // The empty string counts as false, in line with Integer reading it as 0.
    static constexpr std::array<std::string_view, 7> falsy{"0", "f", "false", "n", "no", "off", ""};
    const std::string v = Lower(n.Scalar());
    if (std::find(truthy.begin(), truthy.end(), v) != truthy.end()) {
      out = true;
    } else if (std::find(falsy.begin(), falsy.end(), v) != falsy.end()) {
      out = false;
    } else {
      Fail(key, "cannot parse '" + n.Scalar() + "' as bool");
    }
  }

  // An absent or null section passes through without an error, so a bare "log:" line leaves the
  // log fields at their defaults. Another kind of value is an error, and the Undefined node
  // returned keeps the reads that follow from touching their targets.
  YAML::Node Section(const YAML::Node& map, std::string_view key) {
    auto n = Child(map, key);
    if (n && !n.IsNull() && !n.IsMap()) {
      Fail(key, "expected a map");
      return YAML::Node(YAML::NodeType::Undefined);
    }
    return n;
  }

  void Fail(std::string_view key, std::string_view why) {
    // Later errors are dropped, so the message names the earliest bad key in the order Decode
    // reads them, not in the order of the file.
    if (error.empty()) error = "'" + std::string(key) + "' " + std::string(why);
  }
};

}  // namespace

namespace {
// libpq reads an unquoted value up to the next blank and skips blanks after
// "=", so an empty value or one with blanks or quotes is written quoted.
std::string ConnValue(const std::string& v) {
  const bool plain = !v.empty() && v.find_first_of(" \t\n\r\f\v'\\") == std::string::npos;
  if (plain) return v;
  std::string out = "'";
  for (char c : v) {
    // Inside quotes libpq takes a backslash as the escape, so quotes and backslashes each get one
    // in front: a b'c becomes 'a b\'c'.
    if (c == '\'' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}
}  // namespace

// The result holds the password in clear text, so it must not reach a log or an error message.
std::string Database::DSN() const {
  // libpq waits at least 2 s for a connect whatever is asked (and 0 means
  // forever), so a shorter pool wait still bounds the connect at 2 s.
  const std::string connect =
      PoolWaitTimeoutInSecond > 0 ? " connect_timeout=" + std::to_string(std::max(PoolWaitTimeoutInSecond, 2)) : "";
  // PostgreSQL takes a bare number for these settings as milliseconds and 0 as no limit; a
  // negative setting is raised to 0, and 10 becomes "10000".
  const auto ms = [](int seconds) { return std::to_string(std::max(seconds, 0) * 1000); };
  // Each configured text goes through ConnValue, so a blank in a password cannot end the value and
  // start another keyword. The options value is quoted as a whole because it contains blanks
  // itself.
  return "host=" + ConnValue(Host) + " port=" + ConnValue(Port) + " dbname=" + ConnValue(DB) +
         " user=" + ConnValue(Username) + " password=" + ConnValue(Password) + " sslmode=" + ConnValue(SslMode) +
         connect + " options='-c TimeZone=Asia/Jakarta -c statement_timeout=" + ms(StatementTimeoutInSecond) +
         " -c lock_timeout=" + ms(LockTimeoutInSecond) + "'";
}

// The match is exact, letter case included: "Production" gives "development". As LoadConfig puts
// the result into a path, the fixed list also keeps arbitrary environment text out of the file
// name.
std::string ModeFromEnv() {
  const char* v = std::getenv("ENV_MODE");
  // getenv returns null for an unset variable, and a std::string must not be built from null.
  std::string mode = v ? v : "";
  if (mode == "local" || mode == "development" || mode == "production") return mode;
  return "development";
}

std::optional<std::string> ProductionSecretRefusal(std::string_view mode, const Config& cfg) {
  if (mode != "production") return std::nullopt;
  // Anyone who has read the repository can sign tokens with these.
  static constexpr std::array<std::string_view, 3> kShipped{
      "change-me-production-secret", "change-me-development-secret", "local-dev-secret-change-me"};
  const std::string& secret = cfg.Jwt.Token.Secret;
  const std::string_view prefix = "refusing to start in production: jwt token secret ";
  if (secret.empty()) return std::string(prefix) + "is empty";
  // Tested before the length because the listed values have 26 to 28 bytes: the length test would
  // refuse them as well, but with a less telling reason.
  if (std::find(kShipped.begin(), kShipped.end(), secret) != kShipped.end()) {
    return std::string(prefix) + "is the shipped placeholder";
  }
  if (secret.size() < kMinProductionSecretBytes) {
    return std::string(prefix) + "is shorter than " + std::to_string(kMinProductionSecretBytes) + " bytes";
  }
  return std::nullopt;
}

std::expected<Config, LoadError> Decode(const std::string& yaml_text) {
  YAML::Node root;
  try {
    root = YAML::Load(yaml_text);
  } catch (const YAML::Exception& e) {
    // A YAML syntax error is reported as Read, like a missing file; Decode is kept for text that
    // parses but has the wrong shape or value types.
    return std::unexpected(LoadError{LoadFailure::Read, std::string("failed to read config file: ") + e.what()});
  }
  Config c;
  // An empty file, or one with comments only, loads as a null node and succeeds with the defaults.
  if (!root || root.IsNull()) return c;
  Decoder d;
  if (!root.IsMap()) {
    return std::unexpected(
        LoadError{LoadFailure::Decode, "failed to unmarshal config: the configuration is not a map of sections"});
  }
  auto server = d.Section(root, "server");
  d.Text(server, "port", c.Server.Port);
  d.Text(server, "common-url", c.Server.BaseUrl);
  d.Text(server, "local-url", c.Server.LocalUrl);
  d.Integer(server, "drain-window-in-second", c.Server.DrainWindowInSecond);

  auto pg = d.Section(root, "postgresql");
  d.Text(pg, "host", c.Database.Host);
  d.Text(pg, "port", c.Database.Port);
  d.Text(pg, "db", c.Database.DB);
  d.Text(pg, "driver", c.Database.Driver);
  d.Text(pg, "username", c.Database.Username);
  d.Text(pg, "password", c.Database.Password);
  d.Text(pg, "ssl-mode", c.Database.SslMode);
  d.Boolean(pg, "debug", c.Database.Debug);
  d.Integer(pg, "max-idle-connections-in-second", c.Database.MaxIdleConnectionsInSecond);
  d.Integer(pg, "max-open-connections-in-second", c.Database.MaxOpenConnectionsInSecond);
  d.Integer(pg, "connection-max-life-time-in-second", c.Database.ConnectionMaxLifetimeInSecond);
  d.Integer(pg, "statement-timeout-in-second", c.Database.StatementTimeoutInSecond);
  d.Integer(pg, "lock-timeout-in-second", c.Database.LockTimeoutInSecond);
  d.Integer(pg, "pool-wait-timeout-in-second", c.Database.PoolWaitTimeoutInSecond);

  auto jwt = d.Section(root, "jwt");
  auto token = d.Section(jwt, "token");
  d.Integer(token, "expires-ttl", c.Jwt.Token.ExpiresTTL);
  d.Text(token, "secret", c.Jwt.Token.Secret);

  auto log = d.Section(root, "log");
  // The log and s3 keys are spelled with underscores, the sections above with hyphens. Child
  // ignores letter case only, so "log-format" would be passed over without an error.
  d.Text(log, "log_format", c.Log.LogFormat);
  d.Text(log, "log_level", c.Log.LogLevel);

  auto s3 = d.Section(root, "s3");
  d.Text(s3, "access_key_id", c.S3Config.AccessKeyID);
  d.Text(s3, "access_key_secret", c.S3Config.AccessKeySecret);
  d.Text(s3, "endpoint", c.S3Config.Endpoint);
  d.Text(s3, "bucket_name", c.S3Config.BucketName);
  d.Text(s3, "photo_folder", c.S3Config.PhotoFolder);
  d.Text(s3, "log_level", c.S3Config.LogLevel);
  d.Text(s3, "host_url", c.S3Config.HostURL);

  if (!d.error.empty()) {
    return std::unexpected(LoadError{LoadFailure::Decode, "failed to unmarshal config: " + d.error});
  }
  return c;
}

// The first name that is a regular file decides: if the .yaml file cannot be opened or decoded,
// that failure is returned and the .yml file is not tried.
std::expected<Config, LoadError> LoadFile(const std::string& base_path) {
  namespace fs = std::filesystem;
  static constexpr std::array<std::string_view, 3> kExtensions{".yaml", ".yml", ""};
  for (auto ext : kExtensions) {
    fs::path p = base_path + std::string(ext);
    std::error_code ec;
    // The error_code overload does not throw; a missing path or a directory of that name gives
    // false and the next extension is tried.
    if (!fs::is_regular_file(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      return std::unexpected(LoadError{LoadFailure::Read, "failed to read config file: open " + p.string() + ": permission denied"});
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Decode(ss.str());
  }
  fs::path bp(base_path);
  std::error_code ec;
  // For "infra/local" the parent is "infra", made absolute so the message shows which working
  // directory was searched.
  auto dir = fs::absolute(bp.parent_path(), ec);
  return std::unexpected(LoadError{LoadFailure::Read, "failed to read config file: Config File \"" +
                                                          bp.filename().string() + "\" Not Found in \"[" +
                                                          dir.string() + "]\""});
}

// call_once makes concurrent first calls wait for a single load. The reference stays valid because
// the record is static, and later changes to ENV_MODE or the file have no effect.
const std::expected<Config, LoadError>& LoadConfig() {
  static std::once_flag once;
  static std::expected<Config, LoadError> loaded = std::unexpected(LoadError{LoadFailure::Read, ""});
  std::call_once(once, [] { loaded = LoadFile("infra/" + ModeFromEnv()); });
  return loaded;
}

}  // namespace pos::config
