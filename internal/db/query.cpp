/*
 * Runs SQL through one function, Exec, which times each statement, reports slow or failed ones and
 * lets the driver's exception travel on. ExecChanging, Exists and BoundLockWaits build on it. The
 * Read overloads turn a field's text into a C++ value: SQL NULL becomes an empty or zero value
 * instead of an error, while integers, timestamps and JSON that cannot be parsed throw
 * std::runtime_error.
 */
#include "internal/db/query.hpp"

#include <fmt/format.h>

#include "internal/logger/logger.hpp"
#include "internal/util/json_read.hpp"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace pos::db {

// The WHERE decides whether set_config runs at all: with no row selected, the setting stays as it
// was. With a lock time-out of 5 s, a statement time-out of 0 (none) or 30 s becomes 5 s, while
// one of 3 s is kept. The final true limits the change to the current transaction.
constexpr std::string_view kBoundLockWaits =
    "SELECT set_config('statement_timeout', current_setting('lock_timeout'), true) "
    "WHERE current_setting('lock_timeout')::interval > interval '0' "
    "AND (current_setting('statement_timeout')::interval = interval '0' "
    "OR current_setting('lock_timeout')::interval < current_setting('statement_timeout')::interval)";
void BoundLockWaits(pqxx::transaction_base& tx) { Exec(tx, kBoundLockWaits); }

pqxx::result Exec(pqxx::transaction_base& tx, std::string_view sql, const Params& params) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsed_ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  try {
    pqxx::result r = tx.exec_params(std::string(sql), pqxx::prepare::make_dynamic_params(params));
    if (const double ms = elapsed_ms(); ms >= static_cast<double>(kSlowStatement.count())) {
      logger::Stdout(fmt::format("SLOW SQL >= {}ms [{:.3f}ms] [rows:{}] {}", kSlowStatement.count(), ms,
                                 r.affected_rows() > 0 ? r.affected_rows() : r.size(), sql));
    }
    return r;
  } catch (const pqxx::sql_error& e) {
    // The server's message may quote a value; the SQLSTATE says what failed.
    logger::Stdout(fmt::format("statement failed (SQLSTATE {}) [{:.3f}ms] [rows:0] {}", e.sqlstate(), elapsed_ms(), sql));
    // Rethrown as it is, so the exception keeps its type: ToError picks the error kind by
    // dynamic_cast and SQLSTATE.
    throw;
  } catch (const std::exception& e) {
    std::string what = e.what();
    if (auto nl = what.find('\n'); nl != std::string::npos) what.resize(nl);
    logger::Stdout(fmt::format("statement failed: {} [{:.3f}ms] [rows:0] {}", what, elapsed_ms(), sql));
    throw;
  }
}

Status ExecChanging(pqxx::transaction_base& tx, std::string_view sql, const Params& params) {
  if (Exec(tx, sql, params).affected_rows() == 0) return Fail("no rows affected");
  return Ok();
}

bool Exists(pqxx::transaction_base& tx, std::string_view sql, const Params& params) {
  const auto res = Exec(tx, sql, params);
  bool found = false;
  // A statement that returns no row counts as false.
  if (!res.empty()) Read(res[0][0], found);
  return found;
}

void Read(const pqxx::field& f, std::string& out) { out = f.is_null() ? std::string() : std::string(f.c_str(), f.size()); }

// Looks at the first character only, since PostgreSQL sends booleans as "t" or "f"; NULL and empty
// text give false.
void Read(const pqxx::field& f, bool& out) {
  out = !f.is_null() && (f.c_str()[0] == 't' || f.c_str()[0] == '1');
}

template <class Int>
static Int ParseInt(const pqxx::field& f) {
  if (f.is_null()) return 0;
  Int v{};
  const char* b = f.c_str();
  auto [p, ec] = std::from_chars(b, b + f.size(), v);
  // Also reached on overflow: "3000000000" read into a 32-bit int throws instead of wrapping.
  if (ec != std::errc()) throw std::runtime_error("cannot read integer from \"" + std::string(b) + "\"");
  return v;
}

void Read(const pqxx::field& f, int& out) { out = ParseInt<int>(f); }
void Read(const pqxx::field& f, std::int64_t& out) { out = ParseInt<std::int64_t>(f); }

void Read(const pqxx::field& f, double& out) { out = f.is_null() ? 0.0 : std::strtod(f.c_str(), nullptr); }

void Read(const pqxx::field& f, boost::uuids::uuid& out) {
  out = f.is_null() ? boost::uuids::uuid{} : util::ParseUUIDOrNil(std::string_view(f.c_str(), f.size()));
}

void Read(const pqxx::field& f, Time& out) {
  if (f.is_null()) {
    out = Time{};
    return;
  }
  auto t = ParseDbTimestamp(std::string_view(f.c_str(), f.size()));
  if (!t) throw std::runtime_error(t.error().message());
  out = *t;
}

void Read(const pqxx::field& f, Json& out) {
  if (f.is_null()) {
    out = Json();
    return;
  }
  auto j = util::ReadJson(std::string_view(f.c_str(), f.size()));
  if (!j) throw std::runtime_error("invalid JSON: " + j.error().message());
  out = std::move(*j);
}

void Read(const pqxx::field& f, JsonMap& out) {
  // Starts as monostate, which Scan takes for SQL NULL and turns into an empty object, whereas the
  // Json overload gives null.
  JsonMap::ScanValue v;
  if (!f.is_null()) v = std::string(f.c_str(), f.size());
  auto m = JsonMap::Scan(v);
  if (!m) throw std::runtime_error(m.error().message());
  out = std::move(*m);
}

}  // namespace pos::db
