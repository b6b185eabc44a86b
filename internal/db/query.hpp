#pragma once
// Statement parameters and execution. Every statement is parameterised: values
// travel as text next to the SQL, never inside it.
#include <boost/uuid/uuid.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "internal/db/pqxx_include.hpp"
#include "internal/util/error.hpp"
#include "internal/util/time.hpp"
#include "internal/util/uuid.hpp"

namespace pos::db {

using Json = nlohmann::ordered_json;
using Param = std::optional<std::string>;  // nullopt binds SQL NULL
using Params = std::vector<Param>;

// A JSON object column (metadata, permissions): a map from text keys to JSON
// values. Three states: an object; the absent map (value null), written as SQL
// NULL and left out of inserts so the column default applies; and an SQL NULL
// read back, which gives an empty object. Stored JSON text null reads as the
// absent map, any other non-object text fails the read.
struct JsonMap {
  Json value;
  bool operator==(const JsonMap&) const = default;

  // Values as a driver hands them over: NULL, bytes, or anything else.
  using ScanValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;
  static Result<JsonMap> Scan(const ScanValue& v);
};

inline Param ToParam(std::nullptr_t) { return std::nullopt; }
inline Param ToParam(const std::string& v) { return v; }
inline Param ToParam(std::string_view v) { return std::string(v); }
inline Param ToParam(const char* v) { return std::string(v); }
inline Param ToParam(bool v) { return v ? "true" : "false"; }
inline Param ToParam(int v) { return std::to_string(v); }
inline Param ToParam(long v) { return std::to_string(v); }
inline Param ToParam(long long v) { return std::to_string(v); }
Param ToParam(double v);
inline Param ToParam(const boost::uuids::uuid& v) { return util::ToString(v); }
inline Param ToParam(const Time& v) { return FormatDbTimestamp(v); }
Param ToParam(const Json& v);  // null binds SQL NULL
Param ToParam(const JsonMap& v);  // keys in sorted order; absent binds SQL NULL
inline Param ToParam(const Param& v) { return v; }
template <class T>
Param ToParam(const std::optional<T>& v) {
  if (!v) return std::nullopt;
  return ToParam(*v);
}

// A uuid[] parameter ("{a,b}"), for "= ANY($1::uuid[])"; each id once.
Param UUIDArray(const std::vector<boost::uuids::uuid>& ids);

template <class... Args>
Params P(const Args&... args) {
  return Params{ToParam(args)...};
}

// Runs one statement with its parameters in the given transaction.
// A statement that fails or takes 200 ms or more is reported on standard output
// with its SQL text; parameter values are never printed (they hold hashes and
// personal data).
pqxx::result Exec(pqxx::transaction_base& tx, std::string_view sql, const Params& params = {});

inline constexpr std::chrono::milliseconds kSlowStatement{200};

// Runs a "SELECT EXISTS (...)" statement and reads its one boolean.
bool Exists(pqxx::transaction_base& tx, std::string_view sql, const Params& params);

// Runs a write that must change at least one row; "no rows affected" when it
// matched none.
Status ExecChanging(pqxx::transaction_base& tx, std::string_view sql, const Params& params);

// Before a row lock in a unit of work. Waiting for a locked row is one wait
// for its holder and, while others wait too, one in their queue before it;
// the lock time-out bounds each alone, so a waiter could take twice as long.
// From here to the end of the transaction no statement runs longer than the
// lock time-out (when one is set and is the shorter), so the wait for the row
// ends within it.
void BoundLockWaits(pqxx::transaction_base& tx);

// Field readers shared by row mapping and ad-hoc scans.
void Read(const pqxx::field& f, std::string& out);
void Read(const pqxx::field& f, bool& out);
void Read(const pqxx::field& f, int& out);
void Read(const pqxx::field& f, std::int64_t& out);
void Read(const pqxx::field& f, double& out);
void Read(const pqxx::field& f, boost::uuids::uuid& out);
void Read(const pqxx::field& f, Time& out);
void Read(const pqxx::field& f, Json& out);
void Read(const pqxx::field& f, JsonMap& out);
template <class T>
void Read(const pqxx::field& f, std::optional<T>& out) {
  if (f.is_null()) {
    out.reset();
    return;
  }
  T v{};
  Read(f, v);
  out = std::move(v);
}

}  // namespace pos::db
