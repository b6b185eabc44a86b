#pragma once
// The process logger: one writer to standard output, JSON lines or key=value text.
// Lines carry an ordered list of fields; a ContextLogger fixes a set of them.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/util/error.hpp"

namespace pos::appcontext {
class Context;
}

namespace pos::logger {

enum class Level { Panic = 0, Fatal, Error, Warn, Info, Debug, Trace };

using Fields = std::vector<std::pair<std::string, std::string>>;

// Parses a level name without regard to case ("warning" is "warn").
Result<Level> ParseLevel(std::string_view name);

// Configures the process logger once, before anything logs. JSON lines only for
// exactly "json"; text lines otherwise.
Status Setup(std::string_view level, std::string_view format);

bool Enabled(Level level);

// A line writer with a fixed set of fields.
class Entry {
 public:
  Entry() = default;
  explicit Entry(Fields fields) : fields_(std::move(fields)) {}

  Entry WithField(std::string key, std::string value) const;
  Entry WithError(const Error& err) const { return WithField("error", err.message()); }
  const Fields& fields() const { return fields_; }

  void Log(Level level, std::string_view message) const;
  void Error(std::string_view m) const { Log(Level::Error, m); }
  void Warn(std::string_view m) const { Log(Level::Warn, m); }
  void Info(std::string_view m) const { Log(Level::Info, m); }
  void Debug(std::string_view m) const { Log(Level::Debug, m); }

  template <class... Args>
  void Errorf(fmt::format_string<Args...> f, Args&&... args) const {
    if (Enabled(Level::Error)) Log(Level::Error, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  void Infof(fmt::format_string<Args...> f, Args&&... args) const {
    if (Enabled(Level::Info)) Log(Level::Info, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  void Warnf(fmt::format_string<Args...> f, Args&&... args) const {
    if (Enabled(Level::Warn)) Log(Level::Warn, fmt::format(f, std::forward<Args>(args)...));
  }

 private:
  Fields fields_;
};

class ContextLogger {
 public:
  ContextLogger() = default;
  explicit ContextLogger(Entry entry) : entry(std::move(entry)) {}

  // One error line with the field "Error" holding the error (none allowed).
  template <class... Args>
  void Errorf(const pos::Error* err, fmt::format_string<Args...> f, Args&&... args) const {
    if (!Enabled(Level::Error)) return;
    Entry e = err ? entry.WithField("Error", err->message()) : entry;
    e.Log(Level::Error, fmt::format(f, std::forward<Args>(args)...));
  }
  template <class... Args>
  void Infof(fmt::format_string<Args...> f, Args&&... args) const {
    entry.Infof(f, std::forward<Args>(args)...);
  }

  Entry entry;
};

// Field-less writer over the process logger.
const ContextLogger& NonContext();

// A writer whose lines carry the request's log fields and "Method".
ContextLogger NewContextLogger(const appcontext::Context& ctx, std::string_view method);

// The request's line writer: the process logger with no fields.
Entry FromContext(const appcontext::Context& ctx);

// Start and stop lines: standard error with a local "YYYY/MM/DD HH:MM:SS " prefix.
void Stderrf(std::string_view line);

// A plain line to standard output ("Warning: ..."), written like logger lines:
// whole, and in order with them. Captured by the test sink as well.
void Stdout(std::string_view line);

// Tests capture lines through this hook; nullptr restores standard output.
using Sink = void (*)(std::string_view line, void* user);
void SetSinkForTesting(Sink sink, void* user);

}  // namespace pos::logger
