#pragma once
// Statement execution and field reading. Every statement is parameterised
// (parameters: params.hpp).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "internal/db/params.hpp"
#include "internal/db/pqxx_include.hpp"

namespace pos::db {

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
