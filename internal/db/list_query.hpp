#pragma once
// The one builder behind every list and search. Column names and SQL fragments
// come from code only; every value a caller supplies is a bound parameter;
// each condition is bracketed, so an OR inside one never widens the others
// (the organization condition above all); sort keys are looked up in a
// whitelist and become fixed column text; the count runs under exactly the
// conditions of the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/db/table.hpp"

namespace pos::db {

// Sort keys a request may name, each mapped to fixed SQL.
struct SortWhitelist {
  std::vector<std::pair<std::string, std::string>> keys;  // request key → column text
  std::string fallback;                                   // whole ORDER BY text when no key applies, may be ""
};

class ListQuery {
 public:
  // `from` is fixed text from code: a table name, or a table with joins.
  explicit ListQuery(std::string from) : from_(std::move(from)) {}

  // column = value; a NULL value asks for `column IS NULL`.
  ListQuery& Equal(std::string_view column, Param value);
  // column <op> value, op one of = <> != < <= > >=.
  ListQuery& Compare(std::string_view column, std::string_view op, Param value);
  // A fixed fragment from code with one '?' per value, e.g. "deleted_at IS NULL"
  // or "created_at >= ?".
  ListQuery& Condition(std::string_view sql, Params values = {});
  // (c1 ILIKE ? OR c2 ILIKE ? ...), every placeholder bound to "%" + text + "%".
  // The text is not escaped: "%" and "_" in it keep their wildcard meaning.
  ListQuery& Search(std::initializer_list<std::string_view> columns, std::string_view text);
  // Equality filters whose keys must be columns of the table; "search" is not
  // one of them (callers pass it to Search). With `qualified`, the columns are
  // written "table.column", for queries that join tables sharing column names.
  template <class E>
  ListQuery& Filter(const Table<E>& t, const Filters& filters, bool qualified = false) {
    for (const auto& [col, value] : filters) {
      if (!t.HasColumn(col)) {
        Refuse("unknown column \"" + col + "\" for " + t.name);
        continue;
      }
      Equal(qualified ? t.name + "." + col : col, value);
    }
    return *this;
  }
  // Fixed ORDER BY text from code.
  ListQuery& OrderBy(std::string_view sql);
  // Creation time, then id: the order of paged lists that name none, so that a
  // walk through the pages meets every row once.
  ListQuery& StableOrder() { return OrderBy("created_at, id"); }
  // ORDER BY the whitelisted column of `key` (unknown or empty keys give the
  // fallback), descending exactly when `direction` is "desc" in any case.
  ListQuery& Sort(const SortWhitelist& w, std::string_view key, std::string_view direction);
  // A negative limit reads to the end, a negative offset from the start.
  ListQuery& Page(std::int64_t limit, std::int64_t offset);

  // The first refusal met while building (an unknown column, a bad operator).
  const std::optional<std::string>& Refusal() const { return refusal_; }

  std::string WhereSql() const;  // "" or " WHERE (a) AND (b)"
  std::string CountSql() const;
  std::string SelectSql(std::string_view columns) const;  // with ORDER BY, LIMIT, OFFSET
  const Params& WhereParams() const { return params_; }
  Params SelectParams() const;

 private:
  void Refuse(std::string why) {
    if (!refusal_) refusal_ = std::move(why);
  }
  void Add(std::string_view fragment, Params values);

  std::string from_;
  std::vector<std::string> conditions_;
  Params params_;
  std::string order_;
  std::optional<std::int64_t> limit_;
  std::int64_t offset_ = 0;
  std::optional<std::string> refusal_;
};

// True for plain column references ("name", "p.name"): the only column text
// the builder takes.
bool IsColumnName(std::string_view s);

Result<std::int64_t> CountRows(pqxx::transaction_base& tx, const ListQuery& q);

template <class E>
Result<std::vector<E>> ListRows(pqxx::transaction_base& tx, const Table<E>& t, const ListQuery& q,
                                std::string_view columns = {}) {
  if (q.Refusal()) return Fail(*q.Refusal());
  const std::string cols = columns.empty() ? t.ColumnList() : std::string(columns);
  return ReadRows(Exec(tx, q.SelectSql(cols), q.SelectParams()), t);
}

// Counts under the conditions, then reads the page.
template <class E>
Result<Page<E>> ListPage(pqxx::transaction_base& tx, const Table<E>& t, const ListQuery& q,
                         std::string_view columns = {}) {
  auto total = CountRows(tx, q);
  if (!total) return Fail(total.error());
  auto rows = ListRows(tx, t, q, columns);
  if (!rows) return Fail(rows.error());
  return Page<E>{std::move(*rows), *total};
}

// Equality filters over table columns, counted; no ORDER BY.
template <class E>
Result<std::int64_t> CountWhere(pqxx::transaction_base& tx, const Table<E>& t, const Filters& filters) {
  return CountRows(tx, ListQuery(t.name).Filter(t, filters));
}

// Counts under the filters, then reads one page of them in the stable order.
template <class E>
Result<Page<E>> FilteredPage(pqxx::transaction_base& tx, const Table<E>& t, const Filters& filters, std::int64_t limit,
                             std::int64_t offset) {
  return ListPage(tx, t, ListQuery(t.name).Filter(t, filters).StableOrder().Page(limit, offset));
}

}  // namespace pos::db
