/*
 * Declares the storage interface for product variants and an implementation that works on a shared
 * database pool. Callers can depend on the abstract class alone and be handed a substitute, for
 * instance in a test. The factory returns the concrete type, which converts to a pointer to the
 * interface. Lookups return copies of rows, so changing a returned variant has no effect on the
 * database until it is passed to an update.
 */
#pragma once
// The only code that reads or writes the product_variants table.
#include <memory>
#include <optional>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/product_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

class ProductVariantRepository {
 public:
  // Virtual so that deleting through an interface pointer also destroys the implementation's
  // members.
  virtual ~ProductVariantRepository() = default;
  virtual Status Create(const Context& ctx, entities::ProductVariant& variant) const = 0;
  virtual Result<entities::ProductVariant> GetByID(const Context& ctx, const UUID& id) const = 0;
  virtual Result<std::vector<entities::ProductVariant>> GetByProductID(const Context& ctx,
                                                                       const UUID& product_id) const = 0;
  virtual Result<entities::ProductVariant> GetByProductAndName(const Context& ctx, const UUID& product_id,
                                                               const std::string& name) const = 0;
  // Pass the variant's own id as exclude_id when renaming and std::nullopt when creating. The
  // answer reserves nothing: another caller can take the name before the write that follows.
  virtual Result<bool> ExistsByName(const Context& ctx, const UUID& product_id, const std::string& name,
                                    const std::optional<UUID>& exclude_id) const = 0;
  // Writes every column of the record by its id.
  virtual Status Update(const Context& ctx, entities::ProductVariant& variant) const = 0;
  // Writes only the named columns and updated_at.
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  // Succeeds for an id that does not exist, so it cannot tell whether a variant was there.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
};

class ProductVariantRepositoryImpl final : public ProductVariantRepository {
 public:
  explicit ProductVariantRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::ProductVariant& variant) const override;
  Result<entities::ProductVariant> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::ProductVariant>> GetByProductID(const Context& ctx,
                                                               const UUID& product_id) const override;
  Result<entities::ProductVariant> GetByProductAndName(const Context& ctx, const UUID& product_id,
                                                       const std::string& name) const override;
  Result<bool> ExistsByName(const Context& ctx, const UUID& product_id, const std::string& name,
                            const std::optional<UUID>& exclude_id) const override;
  Status Update(const Context& ctx, entities::ProductVariant& variant) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;

 private:
  // Shared ownership keeps the pool alive for as long as the repository exists.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<ProductVariantRepositoryImpl> NewProductVariantRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
