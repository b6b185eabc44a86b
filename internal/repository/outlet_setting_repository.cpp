/*
 * Stores and reads the key and value settings of outlets, one db::Run transaction per call. Rows
 * can be addressed by their id or by outlet and key together. Create and Update pass a whole
 * entity to generic helpers, while Upsert writes by outlet and key in a single statement and
 * replaces the caller's object with the stored row. The printer lookup is narrower than the
 * others: it fetches a fixed set of keys and returns a plain map instead of entities.
 */
#include "internal/repository/outlet_setting_repository.hpp"

#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::OutletSetting;

namespace {
const db::Table<OutletSetting>& T() { return OutletSetting::Table(); }
}  // namespace

std::shared_ptr<OutletSettingRepositoryImpl> NewOutletSettingRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<OutletSettingRepositoryImpl>(std::move(db));
}

Status OutletSettingRepositoryImpl::Create(const Context& ctx, OutletSetting& setting) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), setting); });
}

// The columns are spelled out here, in the two lookups below and in the upsert's RETURNING. A new
// table column is not read until it is added to all four lists.
constexpr std::string_view kSettingByID =
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings WHERE id = $1 ORDER BY id LIMIT 1";
Result<OutletSetting> OutletSettingRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kSettingByID, db::P(id)), T()); });
}

constexpr std::string_view kSettingByOutletAndKey =
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings "
    "WHERE outlet_id = $1 AND key = $2 ORDER BY id LIMIT 1";
Result<OutletSetting> OutletSettingRepositoryImpl::GetByOutletIDAndKey(const Context& ctx, const UUID& outlet_id,
                                                                       std::string_view key) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // The placeholders are filled by position: outlet_id is $1 and key is $2. Key is compared with
    // =, so upper and lower case count as different under the usual collations.
    return db::First(db::Exec(tx, kSettingByOutletAndKey, db::P(outlet_id, key)), T());
  });
}

// No ORDER BY, so a caller that shows the settings in a fixed sequence has to sort them.
constexpr std::string_view kSettingsByOutlet =
    "SELECT id, outlet_id, key, value, created_at, updated_at FROM outlet_settings WHERE outlet_id = $1";
Result<std::vector<OutletSetting>> OutletSettingRepositoryImpl::GetByOutletID(const Context& ctx,
                                                                              const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<OutletSetting>> {
    return db::ReadRows(db::Exec(tx, kSettingsByOutlet, db::P(outlet_id)), T());
  });
}

Status OutletSettingRepositoryImpl::Update(const Context& ctx, OutletSetting& setting) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), setting); });
}

// Concurrent writers of one key meet at the unique index: one inserts, the
// others update that row, so a key never gets a second row.
constexpr std::string_view kSettingUpsert =
    "INSERT INTO outlet_settings (id, outlet_id, key, value, created_at, updated_at) "
    "VALUES ($1, $2, $3, $4, $5, $5) "
    "ON CONFLICT (outlet_id, key) DO UPDATE SET value = EXCLUDED.value, updated_at = EXCLUDED.updated_at "
    "RETURNING id, outlet_id, key, value, created_at, updated_at";
Status OutletSettingRepositoryImpl::Upsert(const Context& ctx, OutletSetting& setting) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // A nil id means the caller has none yet. The new id is used only if the row gets inserted; on
    // a conflict the existing row keeps its own id, since the update part does not set it.
    const UUID id = setting.ID.is_nil() ? util::NewUUID() : setting.ID;
    // Now() is bound once as $5 and fills both time columns of a new row, so they start out equal.
    // On a conflict only value and updated_at change and created_at stays. The conflict clause
    // covers outlet_id and key alone; a clash on another unique constraint still makes the
    // statement fail.
    auto rows = db::ReadRows(
        db::Exec(tx, kSettingUpsert, db::P(id, setting.OutletID, setting.Key, setting.Value, Now())), T());
    // RETURNING yields the row after an insert as well as after DO UPDATE, so an empty result is
    // treated as an error.
    if (rows.empty()) return Fail("upsert into outlet_settings returned no row");
    // Gives the caller the stored id and times. If the key already had a row with id A and setting
    // came with a nil id, setting.ID is A afterwards.
    setting = std::move(rows.front());
    return Ok();
  });
}

constexpr std::string_view kSettingDelete = "DELETE FROM outlet_settings WHERE id = $1";
Status OutletSettingRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kSettingDelete, db::P(id));
    return Ok();
  });
}

constexpr std::string_view kSettingDeleteByOutletAndKey =
    "DELETE FROM outlet_settings WHERE outlet_id = $1 AND key = $2";
Status OutletSettingRepositoryImpl::DeleteByOutletIDAndKey(const Context& ctx, const UUID& outlet_id,
                                                           std::string_view key) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // Deleting a key the outlet does not have is not an error, because the row count is not
    // checked.
    db::Exec(tx, kSettingDeleteByOutletAndKey, db::P(outlet_id, key));
    return Ok();
  });
}

constexpr std::string_view kPrinterSettingsByOutlet =
    "SELECT key, value FROM outlet_settings WHERE outlet_id = $1 AND key IN ($2, $3, $4, $5, $6, $7)";
Result<std::map<std::string, std::string>> OutletSettingRepositoryImpl::GetPrinterSettingsByOutletID(
    const Context& ctx, const UUID& outlet_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::map<std::string, std::string>> {
    using namespace entities;
    // Six keys fill $2 to $7 after the outlet id in $1. Another printer key needs a further
    // placeholder in the SQL as well as a further argument here.
    auto res = db::Exec(tx, kPrinterSettingsByOutlet,
                        db::P(outlet_id, kPrinterOutletName, kPrinterAddress, kPrinterPhoneNumber, kPrinterPaperSize,
                              kPrinterFooter, kPrinterFooterHashtag));
    std::map<std::string, std::string> out;
    // Only stored keys enter the map. An outlet with two of the six keys gets two entries, so the
    // caller must handle missing ones.
    for (const auto& row : res) {
      std::string key, value;
      // Columns are read by position, 0 for key and 1 for value, and so depend on the sequence in
      // the SELECT.
      db::Read(row[0], key);
      db::Read(row[1], value);
      out[std::move(key)] = std::move(value);
    }
    return out;
  });
}

}  // namespace pos::repository
