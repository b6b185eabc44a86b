/*
 * Builds log lines and writes them whole to standard output. An entry drops a message above the
 * configured level, formats it with its sorted fields as JSON or text, and passes it to one write
 * function, which sends it to the test sink if one is set and to the file descriptor otherwise.
 * Level and format are process-wide atomics, so logging threads read them without a lock. Start
 * and stop lines go to standard error on a separate path that skips the level, the format and the
 * sink.
 */
#include "internal/logger/logger.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <shared_mutex>
#include <span>

#include "internal/appcontext/context.hpp"
#include "internal/util/time.hpp"

namespace pos::logger {
namespace {

std::atomic<int> g_level{static_cast<int>(Level::Info)};
std::atomic<bool> g_json{false};
// Guards the sink and its user pointer as a pair, so that a sink is never called with another
// one's pointer.
std::mutex g_write_mu;
Sink g_sink = nullptr;
void* g_sink_user = nullptr;

const char* LevelName(Level l) {
  switch (l) {
    case Level::Panic: return "panic";
    case Level::Fatal: return "fatal";
    case Level::Error: return "error";
    case Level::Warn: return "warning";
    case Level::Info: return "info";
    case Level::Debug: return "debug";
    case Level::Trace: return "trace";
  }
  return "info";
}

void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  size_t run = 0;  // start of the stretch that needs no escaping
  for (size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += fmt::format("\\u{:04x}", c);
    }
  }
  out.append(s.data() + run, s.size() - run);
  out.push_back('"');
}

// Text values are quoted only when they need it, as key=value loggers do.
void AppendTextValue(std::string& out, std::string_view s) {
  // An empty value is not plain, so it prints as key="" and stays visible. 10:30 stays bare, while
  // a value with a space is quoted.
  bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '/' || c == '@' || c == '^' || c == '+' || c == ':';
  });
  if (plain) {
    out.append(s);
  } else {
    AppendJsonString(out, s);
  }
}

// One write(2) per line, so lines from different threads never interleave
// (regular files update their offset atomically, pipes keep writes up to
// PIPE_BUF whole). No user-space lock on the common path: request threads
// would otherwise queue on it for every line. Longer lines take the lock
// exclusively, which shuts out the short writers while they are written.
std::shared_mutex g_stdout_mu;

void WriteStdout(std::string_view data) {
  const bool exclusive = data.size() > PIPE_BUF;
  // Both guards are declared outside the branch so that the chosen lock lasts until the whole line
  // is written.
  std::shared_lock<std::shared_mutex> shared;
  std::unique_lock<std::shared_mutex> sole;
  if (exclusive) {
    sole = std::unique_lock(g_stdout_mu);
  } else {
    shared = std::shared_lock(g_stdout_mu);
  }
  while (!data.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report it
    }
    // write may take only part of the data; the loop goes on with the rest under the same lock.
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// The test sink is rare and guarded; the hot path reads one atomic flag.
std::atomic<bool> g_has_sink{false};

void Write(std::string line) {
  line.push_back('\n');
  if (g_has_sink.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_write_mu);
    // Checked again under the lock, because the sink may have been removed since the flag was
    // read; the line then goes to standard output. The sink runs with the mutex held, so it must
    // not log or change the sink itself.
    if (g_sink) {
      g_sink(std::string_view(line.data(), line.size() - 1), g_sink_user);
      return;
    }
  }
  WriteStdout(line);
}

}  // namespace

Result<Level> ParseLevel(std::string_view name) {
  std::string l(name);
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
  if (l == "panic") return Level::Panic;
  if (l == "fatal") return Level::Fatal;
  if (l == "error") return Level::Error;
  if (l == "warn" || l == "warning") return Level::Warn;
  if (l == "info") return Level::Info;
  if (l == "debug") return Level::Debug;
  if (l == "trace") return Level::Trace;
  return Fail(fmt::format("not a valid log Level: \"{}\"", name));
}

Status Setup(std::string_view level, std::string_view format) {
  // Parsed before anything is stored, so an invalid level leaves both settings as they were.
  auto l = ParseLevel(level);
  if (!l) return Fail(l.error());
  g_level.store(static_cast<int>(*l));
  g_json.store(format == "json");
  return Ok();
}

// Lower numbers are more severe: at Info (4), Error (2) passes and Debug (5) does not.
bool Enabled(Level level) { return static_cast<int>(level) <= g_level.load(std::memory_order_relaxed); }

// Works on a copy, so a shared entry can be extended without changing it. An existing key has its
// value replaced in place.
Entry Entry::WithField(std::string key, std::string value) const {
  Entry e = *this;
  for (auto& kv : e.fields_) {
    if (kv.first == key) {
      kv.second = std::move(value);
      return e;
    }
  }
  e.fields_.emplace_back(std::move(key), std::move(value));
  return e;
}

void Entry::Log(Level level, std::string_view message) const {
  if (!Enabled(level)) return;
  const std::string ts = FormatRFC3339Local(Now());
  std::string line;
  line.reserve(96 + message.size() + fields_.size() * 24);
  // Fields in key order, like common structured loggers; the fixed keys first.
  // Sorting views keeps the fields themselves uncopied.
  using View = std::pair<std::string_view, std::string_view>;
  // Up to 16 fields are sorted on the stack; more go to the vector. The views point into fields_,
  // which stays unchanged during this call.
  View small[16];
  std::vector<View> large;
  View* sorted_begin = small;
  if (fields_.size() > std::size(small)) {
    large.resize(fields_.size());
    sorted_begin = large.data();
  }
  View* sorted_end = sorted_begin;
  for (const auto& [k, v] : fields_) *sorted_end++ = View(k, v);
  // Insertion sort: stable, and without the buffer std::stable_sort allocates.
  for (View* i = sorted_begin + 1; i < sorted_end; ++i) {
    // The strict comparison leaves equal keys in their original order. With no fields the outer
    // loop does not run.
    for (View* j = i; j > sorted_begin && j->first < (j - 1)->first; --j) std::swap(*j, *(j - 1));
  }
  const std::span<const View> sorted(sorted_begin, sorted_end);
  if (g_json.load(std::memory_order_relaxed)) {
    line += '{';
    for (const auto& [k, v] : sorted) {
      AppendJsonString(line, k);
      line += ':';
      AppendJsonString(line, v);
      // The comma can follow every field because "level" comes after them in any case.
      line += ',';
    }
    line += "\"level\":";
    AppendJsonString(line, LevelName(level));
    line += ",\"msg\":";
    AppendJsonString(line, message);
    line += ",\"time\":";
    AppendJsonString(line, ts);
    line += '}';
  } else {
    line += "time=";
    AppendJsonString(line, ts);
    line += " level=";
    line += LevelName(level);
    line += " msg=";
    AppendJsonString(line, message);
    for (const auto& [k, v] : sorted) {
      line += ' ';
      line += k;
      line += '=';
      AppendTextValue(line, v);
    }
  }
  Write(std::move(line));
}

const ContextLogger& NonContext() {
  static const ContextLogger l{};
  return l;
}

ContextLogger NewContextLogger(const appcontext::Context& ctx, std::string_view method) {
  Fields f = appcontext::LogFields(ctx);
  f.emplace_back("Method", std::string(method));
  return ContextLogger(Entry(std::move(f)));
}

Entry FromContext(const appcontext::Context&) { return Entry(); }

// The prefix takes 20 characters, which fits the 32-byte buffer, and it keeps out non-empty, so
// back() is valid even for an empty line.
void Stderrf(std::string_view line) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char prefix[32];
  std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &tm);
  std::string out = prefix;
  out.append(line);
  if (out.back() != '\n') out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void SetSinkForTesting(Sink sink, void* user) {
  std::lock_guard lock(g_write_mu);
  g_sink = sink;
  g_sink_user = user;
  // Stored last with release order, so a thread that sees the flag goes on to take the lock and
  // finds the sink in place.
  g_has_sink.store(sink != nullptr, std::memory_order_release);
}

// Skips the level check, so the line is written at any configured level.
void Stdout(std::string_view line) {
  std::string out(line);
  Write(std::move(out));
}

}  // namespace pos::logger
