#pragma once
// The only code that reads or writes the units table. Every operation sees live
// units of one organization only; GetByID is also the ingredients' unit check.
#include <memory>
#include <optional>
#include <string>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/unit_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class UnitRepository {
 public:
  virtual ~UnitRepository() = default;
  virtual Status Create(const Context& ctx, entities::Unit& unit) const = 0;
  virtual Result<entities::Unit> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
  // Newest first; search looks in name and abbreviation.
  virtual Result<db::Page<entities::Unit>> GetAll(const Context& ctx, const UUID& org_id,
                                                  const std::optional<UUID>& outlet_id, std::int64_t page,
                                                  std::int64_t limit, const std::string& search) const = 0;
  // Writes the fields an update replaces; "no rows affected" for no live unit.
  virtual Status Update(const Context& ctx, entities::Unit& unit) const = 0;
  // Marks the live unit deleted; "no rows affected" for none.
  virtual Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
};

class UnitRepositoryImpl final : public UnitRepository {
 public:
  explicit UnitRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Unit& unit) const override;
  Result<entities::Unit> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const override;
  Result<db::Page<entities::Unit>> GetAll(const Context& ctx, const UUID& org_id,
                                          const std::optional<UUID>& outlet_id, std::int64_t page,
                                          std::int64_t limit, const std::string& search) const override;
  Status Update(const Context& ctx, entities::Unit& unit) const override;
  Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<UnitRepositoryImpl> NewUnitRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
