/*
 * Builds the count and the page statement of a list from one set of conditions and one list of
 * bound values. The chained calls append to both through Add, so placeholder numbers follow the
 * order of the calls. A bad column or operator does not throw: the first refusal is kept and its
 * condition is left out of the SQL. Refusal must therefore be checked before the SQL is run, as
 * CountRows does.
 */
#include "internal/db/list_query.hpp"

#include <array>
#include <cctype>

namespace pos::db {

bool IsColumnName(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  for (char ch : s) {
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    const auto c = static_cast<unsigned char>(ch);
    if (!(std::isalnum(c) || c == '_' || c == '.')) return false;
  }
  return !std::isdigit(static_cast<unsigned char>(s.front()));
}

// With one value already bound, "a = ? OR b = ?" becomes "(a = $2 OR b = $3)". Every '?' is
// replaced, even inside a quoted literal, so a fragment may use the character only as a
// placeholder.
void ListQuery::Add(std::string_view fragment, Params values) {
  // Each '?' becomes the next numbered placeholder.
  std::string out = "(";
  std::size_t used = 0;
  for (char ch : fragment) {
    if (ch != '?') {
      out += ch;
      continue;
    }
    if (used == values.size()) {
      Refuse("condition has more placeholders than values");
      return;
    }
    params_.push_back(std::move(values[used++]));
    out += "$" + std::to_string(params_.size());
  }
  // Values already moved into params_ stay there without a condition, one more reason not to run a
  // refused query.
  if (used != values.size()) {
    Refuse("condition has fewer placeholders than values");
    return;
  }
  out += ")";
  conditions_.push_back(std::move(out));
}

ListQuery& ListQuery::Equal(std::string_view column, Param value) {
  if (!IsColumnName(column)) {
    Refuse("invalid column \"" + std::string(column) + "\"");
    return *this;
  }
  // "= NULL" matches nothing; a NULL value asks for the rows without one.
  if (!value) {
    Add(std::string(column) + " IS NULL", {});
    return *this;
  }
  Add(std::string(column) + " = ?", {std::move(value)});
  return *this;
}

ListQuery& ListQuery::Compare(std::string_view column, std::string_view op, Param value) {
  static constexpr std::array<std::string_view, 7> kOps{"=", "<>", "!=", "<", "<=", ">", ">="};
  bool known = false;
  // The operator becomes SQL text and cannot be bound, so it has to match an entry of the list
  // exactly.
  for (auto k : kOps) known = known || k == op;
  if (!known) {
    Refuse("invalid comparison \"" + std::string(op) + "\"");
    return *this;
  }
  if (!IsColumnName(column)) {
    Refuse("invalid column \"" + std::string(column) + "\"");
    return *this;
  }
  // A NULL is bound as it is and such a comparison matches no row; only Equal turns it into IS
  // NULL.
  Add(std::string(column) + " " + std::string(op) + " ?", {std::move(value)});
  return *this;
}

ListQuery& ListQuery::Condition(std::string_view sql, Params values) {
  Add(sql, std::move(values));
  return *this;
}

ListQuery& ListQuery::Search(std::initializer_list<std::string_view> columns, std::string_view text) {
  std::string fragment;
  Params values;
  // Empty text gives "%%", which matches any value except NULL, so rows whose searched columns are
  // all NULL still drop out.
  const std::string pattern = "%" + std::string(text) + "%";
  for (auto col : columns) {
    if (!IsColumnName(col)) {
      Refuse("invalid column \"" + std::string(col) + "\"");
      return *this;
    }
    if (!fragment.empty()) fragment += " OR ";
    fragment += std::string(col) + " ILIKE ?";
    values.push_back(pattern);
  }
  // All columns go in as one condition, so its brackets hold the ORs together. With no columns
  // nothing is filtered.
  if (!fragment.empty()) Add(fragment, std::move(values));
  return *this;
}

ListQuery& ListQuery::OrderBy(std::string_view sql) {
  order_ = std::string(sql);
  return *this;
}

ListQuery& ListQuery::Sort(const SortWhitelist& w, std::string_view key, std::string_view direction) {
  std::string lower;
  for (char ch : direction) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const auto& [name, column] : w.keys) {
    // The request's key is only compared; the text that reaches the SQL is the mapped column.
    if (name == key) {
      order_ = column + (lower == "desc" ? " DESC" : " ASC");
      return *this;
    }
  }
  // The fallback is complete ORDER BY text, so the direction is not applied to it.
  order_ = w.fallback;
  return *this;
}

ListQuery& ListQuery::Page(std::int64_t limit, std::int64_t offset) {
  // A limit of 0 is kept and returns no rows; only negative values mean no limit.
  limit_ = limit < 0 ? std::nullopt : std::optional<std::int64_t>(limit);
  offset_ = offset < 0 ? 0 : offset;
  return *this;
}

std::string ListQuery::WhereSql() const {
  std::string out;
  for (const auto& c : conditions_) {
    out += out.empty() ? " WHERE " : " AND ";
    out += c;
  }
  return out;
}

std::string ListQuery::CountSql() const { return "SELECT count(*) FROM " + from_ + WhereSql(); }

// The paging placeholders come after those of the conditions: with three bound values, limit is $4
// and offset is $5.
std::string ListQuery::SelectSql(std::string_view columns) const {
  std::string sql = "SELECT " + std::string(columns) + " FROM " + from_ + WhereSql();
  if (!order_.empty()) sql += " ORDER BY " + order_;
  // LIMIT NULL reads to the end.
  sql += " LIMIT $" + std::to_string(params_.size() + 1) + " OFFSET $" + std::to_string(params_.size() + 2);
  return sql;
}

Params ListQuery::SelectParams() const {
  Params p = params_;
  // The order must match SelectSql, limit first and then offset. An empty Param is sent as NULL.
  p.push_back(limit_ ? ToParam(static_cast<long long>(*limit_)) : Param());
  p.push_back(ToParam(static_cast<long long>(offset_)));
  return p;
}

Result<std::int64_t> CountRows(pqxx::transaction_base& tx, const ListQuery& q) {
  if (q.Refusal()) return Fail(*q.Refusal());
  // count(*) without grouping yields exactly one row, so the first cell exists even when nothing
  // matches.
  return Exec(tx, q.CountSql(), q.WhereParams())[0][0].as<std::int64_t>();
}

}  // namespace pos::db
