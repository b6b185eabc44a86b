#pragma once
// The only code that reads or writes outlet_settings. The table holds one row
// per outlet and key (unique index); Upsert relies on it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/outlet_setting_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class OutletSettingRepository {
 public:
  virtual ~OutletSettingRepository() = default;
  virtual Status Create(const Context& ctx, entities::OutletSetting& setting) const = 0;
  virtual Result<entities::OutletSetting> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<entities::OutletSetting> GetByOutletIDAndKey(const Context& ctx, const UUID& outlet_id,
                                                              std::string_view key) const = 0;
  virtual Result<std::vector<entities::OutletSetting>> GetByOutletID(const Context& ctx,
                                                                     const UUID& outlet_id) const = 0;
  // Writes every column of the row by its id.
  virtual Status Update(const Context& ctx, entities::OutletSetting& setting) const = 0;
  // One statement: inserts the outlet's key or sets the value of its existing
  // row; the stored row is read back into setting.
  virtual Status Upsert(const Context& ctx, entities::OutletSetting& setting) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  virtual Status DeleteByOutletIDAndKey(const Context& ctx, const UUID& outlet_id, std::string_view key) const = 0;
  // The stored printer keys of the outlet, key to value.
  virtual Result<std::map<std::string, std::string>> GetPrinterSettingsByOutletID(const Context& ctx,
                                                                                  const UUID& outlet_id) const = 0;
};

class OutletSettingRepositoryImpl final : public OutletSettingRepository {
 public:
  explicit OutletSettingRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::OutletSetting& setting) const override;
  Result<entities::OutletSetting> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::OutletSetting> GetByOutletIDAndKey(const Context& ctx, const UUID& outlet_id,
                                                      std::string_view key) const override;
  Result<std::vector<entities::OutletSetting>> GetByOutletID(const Context& ctx, const UUID& outlet_id) const override;
  Status Update(const Context& ctx, entities::OutletSetting& setting) const override;
  Status Upsert(const Context& ctx, entities::OutletSetting& setting) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Status DeleteByOutletIDAndKey(const Context& ctx, const UUID& outlet_id, std::string_view key) const override;
  Result<std::map<std::string, std::string>> GetPrinterSettingsByOutletID(const Context& ctx,
                                                                          const UUID& outlet_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<OutletSettingRepositoryImpl> NewOutletSettingRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
