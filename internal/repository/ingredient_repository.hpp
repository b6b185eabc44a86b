#pragma once
// The only code that reads or writes the ingredients table. Every operation is
// confined to the organization it is given. Recipes and payments read an
// ingredient through GetByID and change its stock through UpdateStock.
#include <memory>
#include <optional>
#include <string>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/ingredient_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class IngredientRepository {
 public:
  virtual ~IngredientRepository() = default;
  virtual Status Create(const Context& ctx, entities::Ingredient& ingredient) const = 0;
  // With its unit, a deleted one included.
  virtual Result<entities::Ingredient> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
  // Newest first, with their units; search looks in the name.
  virtual Result<db::Page<entities::Ingredient>> GetAll(const Context& ctx, const UUID& org_id,
                                                        const std::optional<UUID>& outlet_id, std::int64_t page,
                                                        std::int64_t limit, const std::string& search,
                                                        std::optional<bool> semi_finished) const = 0;
  // Writes every field an update replaces; "no rows affected" for no row.
  virtual Status Update(const Context& ctx, entities::Ingredient& ingredient) const = 0;
  // stock + amount in one statement, so concurrent calls add up; "no rows affected" for no row.
  virtual Status UpdateStock(const Context& ctx, const UUID& id, double amount, const UUID& org_id) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const = 0;
};

class IngredientRepositoryImpl final : public IngredientRepository {
 public:
  explicit IngredientRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Ingredient& ingredient) const override;
  Result<entities::Ingredient> GetByID(const Context& ctx, const UUID& id, const UUID& org_id) const override;
  Result<db::Page<entities::Ingredient>> GetAll(const Context& ctx, const UUID& org_id,
                                                const std::optional<UUID>& outlet_id, std::int64_t page,
                                                std::int64_t limit, const std::string& search,
                                                std::optional<bool> semi_finished) const override;
  Status Update(const Context& ctx, entities::Ingredient& ingredient) const override;
  Status UpdateStock(const Context& ctx, const UUID& id, double amount, const UUID& org_id) const override;
  Status Delete(const Context& ctx, const UUID& id, const UUID& org_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<IngredientRepositoryImpl> NewIngredientRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
