#pragma once
// Row mapping and the shared rules for creating and listing rows.
//
// Creating rows: a zero-valued field whose column declares a literal default is
// stored as that literal; a column with an expression default, or of a UUID or
// JSON type, is left out of the INSERT while zero, so the database default
// applies; every column is read back with RETURNING. Timestamps marked as
// created/updated stamps get the current UTC time when zero.
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/db/query.hpp"
#include "internal/util/error.hpp"

namespace pos::db {

struct ColumnDefault {
  enum class Kind { None, Literal, Expression };
  Kind kind = Kind::None;
  std::string literal;
};
inline ColumnDefault Literal(std::string v) { return {ColumnDefault::Kind::Literal, std::move(v)}; }
inline ColumnDefault Expression() { return {ColumnDefault::Kind::Expression, {}}; }

enum class Stamp { None, OnCreate, OnCreateAndUpdate };

namespace detail {
template <class T>
struct Traits {
  static bool IsZero(const T& v) { return v == T{}; }
  static constexpr bool kOmitWhenZero = false;
};
template <>
struct Traits<boost::uuids::uuid> {
  static bool IsZero(const boost::uuids::uuid& v) { return v.is_nil(); }
  static constexpr bool kOmitWhenZero = true;
};
template <>
struct Traits<Json> {
  static bool IsZero(const Json& v) { return v.is_null(); }
  static constexpr bool kOmitWhenZero = true;
};
template <>
struct Traits<JsonMap> {
  static bool IsZero(const JsonMap& v) { return v.value.is_null(); }
  static constexpr bool kOmitWhenZero = true;
};
template <>
struct Traits<Time> {
  static bool IsZero(const Time& v) { return v.time_since_epoch().count() == 0; }
  static constexpr bool kOmitWhenZero = false;
};
template <class T>
struct Traits<std::optional<T>> {
  static bool IsZero(const std::optional<T>& v) { return !v.has_value(); }
  static constexpr bool kOmitWhenZero = Traits<T>::kOmitWhenZero;
};
}  // namespace detail

template <class E>
struct Column {
  std::string name;
  ColumnDefault def;
  Stamp stamp = Stamp::None;
  bool omit_when_zero = false;
  std::function<bool(const E&)> is_zero;
  std::function<Param(const E&)> param;
  std::function<void(E&, const pqxx::field&)> read;
  std::function<void(E&, Time)> set_time;  // stamps only
};

// Declares one column over a member of the row record.
template <class E, class T>
Column<E> Col(std::string name, T E::*member, ColumnDefault def = {}, Stamp stamp = Stamp::None) {
  Column<E> c;
  c.name = std::move(name);
  c.def = std::move(def);
  c.stamp = stamp;
  c.omit_when_zero = detail::Traits<T>::kOmitWhenZero || c.def.kind == ColumnDefault::Kind::Expression;
  c.is_zero = [member](const E& e) { return detail::Traits<T>::IsZero(e.*member); };
  c.param = [member](const E& e) { return ToParam(e.*member); };
  c.read = [member](E& e, const pqxx::field& f) { Read(f, e.*member); };
  if constexpr (std::is_same_v<T, Time>) {
    c.set_time = [member](E& e, Time t) { e.*member = t; };
  } else if constexpr (std::is_same_v<T, std::optional<Time>>) {
    c.set_time = [member](E& e, Time t) { e.*member = t; };
  }
  return c;
}
template <class E, class T>
Column<E> CreatedAt(std::string name, T E::*member) {
  return Col(std::move(name), member, {}, Stamp::OnCreate);
}
template <class E, class T>
Column<E> UpdatedAt(std::string name, T E::*member) {
  return Col(std::move(name), member, {}, Stamp::OnCreateAndUpdate);
}

template <class E>
struct Table {
  std::string name;
  std::vector<Column<E>> columns;
  std::function<void(E&)> before_create;  // e.g. a fresh id for a nil one

  bool HasColumn(std::string_view c) const {
    for (const auto& col : columns) {
      if (col.name == c) return true;
    }
    return false;
  }
  std::string ColumnList() const {
    std::string out;
    for (const auto& col : columns) {
      if (!out.empty()) out += ", ";
      out += col.name;
    }
    return out;
  }
};

// Maps every row of a result onto records, by column name.
template <class E>
std::vector<E> ReadRows(const pqxx::result& res, const Table<E>& t) {
  std::vector<const Column<E>*> by_index(res.columns(), nullptr);
  for (pqxx::row::size_type i = 0; i < res.columns(); ++i) {
    const std::string_view n = res.column_name(i);
    for (const auto& col : t.columns) {
      if (col.name == n) by_index[i] = &col;
    }
  }
  std::vector<E> out;
  out.reserve(res.size());
  for (const auto& row : res) {
    E e{};
    for (pqxx::row::size_type i = 0; i < row.size(); ++i) {
      if (by_index[i]) by_index[i]->read(e, row[i]);
    }
    out.push_back(std::move(e));
  }
  return out;
}

// The first row, or the record-not-found failure.
template <class E>
Result<E> First(const pqxx::result& res, const Table<E>& t) {
  if (res.empty()) return Fail(ErrRecordNotFound());
  auto rows = ReadRows(res, t);
  return std::move(rows.front());
}

// Inserts e by the creation rule and reads the stored row back into it.
template <class E>
Status Insert(pqxx::transaction_base& tx, const Table<E>& t, E& e) {
  if (t.before_create) t.before_create(e);
  const Time now = Now();
  std::string cols, vals;
  Params params;
  for (const auto& col : t.columns) {
    if (col.stamp != Stamp::None && col.set_time && col.is_zero(e)) col.set_time(e, now);
    Param p;
    if (col.is_zero(e)) {
      if (col.def.kind == ColumnDefault::Kind::Literal) {
        p = col.def.literal;
      } else if (col.omit_when_zero) {
        continue;
      } else {
        p = col.param(e);
      }
    } else {
      p = col.param(e);
    }
    params.push_back(std::move(p));
    if (!cols.empty()) {
      cols += ", ";
      vals += ", ";
    }
    cols += col.name;
    vals += "$" + std::to_string(params.size());
  }
  std::string sql = "INSERT INTO " + t.name;
  sql += cols.empty() ? " DEFAULT VALUES" : " (" + cols + ") VALUES (" + vals + ")";
  sql += " RETURNING " + t.ColumnList();
  auto res = Exec(tx, sql, params);
  auto rows = ReadRows(res, t);
  if (rows.empty()) return Fail("insert into " + t.name + " returned no row");
  e = std::move(rows.front());
  return Ok();
}

// Inserts the rows by the creation rule, `batch` rows per statement, and reads
// the stored rows back into them. A column left to its default in one row gets
// DEFAULT there. Atomicity across batches is the caller's (db::RunAtomic).
template <class E>
Status InsertBatches(pqxx::transaction_base& tx, const Table<E>& t, std::vector<E>& rows, std::size_t batch) {
  if (batch == 0) batch = rows.size();
  const Time now = Now();
  for (std::size_t start = 0; start < rows.size(); start += batch) {
    const std::size_t end = std::min(rows.size(), start + batch);
    std::string values;
    Params params;
    for (std::size_t i = start; i < end; ++i) {
      E& e = rows[i];
      if (t.before_create) t.before_create(e);
      values += i == start ? "(" : ", (";
      bool first = true;
      for (const auto& col : t.columns) {
        if (col.stamp != Stamp::None && col.set_time && col.is_zero(e)) col.set_time(e, now);
        if (!first) values += ", ";
        first = false;
        if (col.is_zero(e) && col.def.kind == ColumnDefault::Kind::Literal) {
          params.push_back(col.def.literal);
        } else if (col.is_zero(e) && col.omit_when_zero) {
          values += "DEFAULT";
          continue;
        } else {
          params.push_back(col.param(e));
        }
        values += "$" + std::to_string(params.size());
      }
      values += ")";
    }
    auto res = Exec(tx, "INSERT INTO " + t.name + " (" + t.ColumnList() + ") VALUES " + values + " RETURNING " +
                            t.ColumnList(), params);
    auto stored = ReadRows(res, t);
    if (stored.size() != end - start) return Fail("insert into " + t.name + " returned a different number of rows");
    for (std::size_t i = start; i < end; ++i) rows[i] = std::move(stored[i - start]);
  }
  return Ok();
}

// Equality conditions on fixed column names from code, in the given order.
// Also the column/value list of partial updates.
using Filters = std::vector<std::pair<std::string, Param>>;

template <class E>
struct Page {
  std::vector<E> rows;
  std::int64_t total = 0;
};

// The row's id column (named "id") as a parameter.
template <class E>
Param IdParam(const Table<E>& t, const E& e) {
  for (const auto& col : t.columns) {
    if (col.name == "id") return col.param(e);
  }
  return std::nullopt;
}

// Writes every column of the record by its id; updated stamps become now.
template <class E>
Status Save(pqxx::transaction_base& tx, const Table<E>& t, E& e) {
  const Time now = Now();
  std::string sets;
  Params params;
  for (const auto& col : t.columns) {
    if (col.name == "id") continue;
    if (col.stamp == Stamp::OnCreateAndUpdate && col.set_time) col.set_time(e, now);
    params.push_back(col.param(e));
    if (!sets.empty()) sets += ", ";
    sets += col.name + " = $" + std::to_string(params.size());
  }
  params.push_back(IdParam(t, e));
  Exec(tx, "UPDATE " + t.name + " SET " + sets + " WHERE id = $" + std::to_string(params.size()), params);
  return Ok();
}

// Writes only the named columns (and the updated stamp) of the row "id = ?",
// and only while the row also matches `where` (e.g. its organization).
// A missing row changes nothing and is no failure.
template <class E>
Status UpdateColumns(pqxx::transaction_base& tx, const Table<E>& t, const Param& id, const Filters& columns,
                     const Filters& where = {}) {
  std::string sets;
  Params params;
  for (const auto& [name, value] : columns) {
    if (!t.HasColumn(name) || name == "id") return Fail("unknown column \"" + name + "\" for " + t.name);
    params.push_back(value);
    if (!sets.empty()) sets += ", ";
    sets += name + " = $" + std::to_string(params.size());
  }
  for (const auto& col : t.columns) {
    if (col.stamp != Stamp::OnCreateAndUpdate) continue;
    bool named = false;
    for (const auto& c : columns) named = named || c.first == col.name;
    if (named) continue;
    params.push_back(ToParam(Now()));
    if (!sets.empty()) sets += ", ";
    sets += col.name + " = $" + std::to_string(params.size());
  }
  if (sets.empty()) return Ok();
  params.push_back(id);
  std::string cond = "id = $" + std::to_string(params.size());
  for (const auto& [name, value] : where) {
    if (!t.HasColumn(name)) return Fail("unknown column \"" + name + "\" for " + t.name);
    params.push_back(value);
    cond += " AND " + name + " = $" + std::to_string(params.size());
  }
  Exec(tx, "UPDATE " + t.name + " SET " + sets + " WHERE " + cond, params);
  return Ok();
}

}  // namespace pos::db
