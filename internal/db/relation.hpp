#pragma once
// Loading a to-one relation for a list of records in one statement.
#include <boost/uuid/uuid_hash.hpp>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/db/table.hpp"

namespace pos::db {

// `sql` selects rows of `table` with "id = ANY($1::uuid[])" (further conditions
// may use $2... from `extra`). get_id(record) names the related row or nothing;
// assign(record, row) runs for every record whose row was found. `records` may
// hold the records or pointers to them.
template <class Records, class R, class GetID, class Assign>
void LoadRelation(pqxx::transaction_base& tx, Records& records, std::string_view sql, const Table<R>& table,
                  GetID get_id, Assign assign, const Params& extra = {}) {
  std::vector<boost::uuids::uuid> ids;
  for (const auto& r : records) {
    if (std::optional<boost::uuids::uuid> id = get_id(r)) ids.push_back(*id);
  }
  if (ids.empty()) return;
  Params params{UUIDArray(ids)};
  params.insert(params.end(), extra.begin(), extra.end());
  auto rows = ReadRows(Exec(tx, sql, params), table);
  std::unordered_map<boost::uuids::uuid, const R*> by_id;
  for (const auto& row : rows) by_id[row.ID] = &row;
  for (auto& r : records) {
    std::optional<boost::uuids::uuid> id = get_id(r);
    if (!id) continue;
    if (auto it = by_id.find(*id); it != by_id.end()) assign(r, *it->second);
  }
}

}  // namespace pos::db
