/*
 * Declares the product storage interface, its database implementation, the filter for paged lists
 * and two loaders for related rows. Callers can work against the abstract class and get the
 * implementation from the factory function, which needs a connection pool. Results come back as
 * Status or Result values that have to be checked before use. Single lookups return bare products,
 * while GetWithCategory and List also fill in the category and variants. The loaders run on a
 * transaction the caller already holds, so they fit into a larger read.
 */
#pragma once
// The only code that reads or writes the products table; also the product
// lookup of variants, recipes, stock and orders. No operation adds an
// organization condition beyond its arguments: callers apply the tenancy rule.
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

// The conditions of List and Count, combined with AND.
struct ProductFilter {
  // An empty optional means no condition. Leaving this one empty makes List and Count span all
  // organizations, so a caller acting for one organization must set it.
  std::optional<UUID> organization_id{};
  std::optional<UUID> category_id{};
  // Has three states: true for active products, false for inactive ones, empty for both.
  std::optional<bool> is_active{};
  std::string business_type{};  // when not empty
  std::string search{};         // name, description or SKU, ILIKE %search%
  // Both price bounds include the given value, and either can be set without the other.
  std::optional<double> price_min{};
  std::optional<double> price_max{};
};

// The methods are const because they change the database and not the repository object. Create and
// Update take the product by mutable reference, so the caller's own record is the one handed to
// the database layer.
class ProductRepository {
 public:
  // Lets an implementation be destroyed correctly through a pointer to this interface.
  virtual ~ProductRepository() = default;
  virtual Status Create(const Context& ctx, entities::Product& product) const = 0;
  // Finds the product by id alone, whatever its organization, and leaves Category and
  // ProductVariants unloaded.
  virtual Result<entities::Product> GetByID(const Context& ctx, const UUID& id) const = 0;
  // With Category and ProductVariants.
  virtual Result<entities::Product> GetWithCategory(const Context& ctx, const UUID& id) const = 0;
  // Like the other methods that return a plain vector, this gives an empty one when nothing
  // matches, and in no set order. Use List where order or size matters.
  virtual Result<std::vector<entities::Product>> GetByOrganization(const Context& ctx, const UUID& org_id) const = 0;
  virtual Result<std::vector<entities::Product>> GetByCategory(const Context& ctx, const UUID& category_id) const = 0;
  // Matches across organizations, as the business type is the only condition.
  virtual Result<std::vector<entities::Product>> GetByBusinessType(const Context& ctx,
                                                                   const std::string& business_type) const = 0;
  // Does the same as GetByCategory but keeps active products only.
  virtual Result<std::vector<entities::Product>> GetActiveByCategoryID(const Context& ctx,
                                                                       const UUID& category_id) const = 0;
  virtual Result<entities::Product> GetBySKU(const Context& ctx, const UUID& org_id, const std::string& sku) const = 0;
  // Tells whether the organization already has a product with this SKU. An exclude_id leaves that
  // product out of the test, which an edit needs so that a product does not clash with itself;
  // pass an empty optional for a new product.
  virtual Result<bool> ExistsBySKU(const Context& ctx, const UUID& org_id, const std::string& sku,
                                   const std::optional<UUID>& exclude_id) const = 0;
  virtual Result<entities::Product> GetByName(const Context& ctx, const UUID& org_id,
                                              const std::string& name) const = 0;
  // Follows the same exclude_id rule as ExistsBySKU.
  virtual Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                                    const std::optional<UUID>& exclude_id) const = 0;
  // Returns active products whose cost is at or below max_cost, so the limit itself is included.
  virtual Result<std::vector<entities::Product>> GetLowCostProducts(const Context& ctx, const UUID& org_id,
                                                                    double max_cost) const = 0;
  // True when an order item names the product.
  virtual Result<bool> HasOrderItems(const Context& ctx, const UUID& id) const = 0;
  // Writes every column of the record by its id.
  virtual Status Update(const Context& ctx, entities::Product& product) const = 0;
  // Writes only the named columns and updated_at.
  virtual Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  // Shorthand for UpdateColumns with is_active alone, so the other fields of the product cannot be
  // overwritten with old values.
  virtual Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const = 0;
  // Succeeds even when no product has the id, so Ok does not prove that a row was removed.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // With Category and ProductVariants; oldest first (created_at, then id).
  virtual Result<db::Page<entities::Product>> List(const Context& ctx, const ProductFilter& filter, std::int64_t limit,
                                                   std::int64_t offset) const = 0;
  // Counts all matches of the filter, not just one page, which lets a caller work out the number
  // of pages: 45 matches at 20 per page make 3.
  virtual Result<std::int64_t> Count(const Context& ctx, const ProductFilter& filter) const = 0;
};

// Keeps no state besides the pool, so nothing read by one call is remembered for the next.
class ProductRepositoryImpl final : public ProductRepository {
 public:
  explicit ProductRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Product& product) const override;
  Result<entities::Product> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Product> GetWithCategory(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::Product>> GetByOrganization(const Context& ctx, const UUID& org_id) const override;
  Result<std::vector<entities::Product>> GetByCategory(const Context& ctx, const UUID& category_id) const override;
  Result<std::vector<entities::Product>> GetByBusinessType(const Context& ctx,
                                                           const std::string& business_type) const override;
  Result<std::vector<entities::Product>> GetActiveByCategoryID(const Context& ctx,
                                                               const UUID& category_id) const override;
  Result<entities::Product> GetBySKU(const Context& ctx, const UUID& org_id, const std::string& sku) const override;
  Result<bool> ExistsBySKU(const Context& ctx, const UUID& org_id, const std::string& sku,
                           const std::optional<UUID>& exclude_id) const override;
  Result<entities::Product> GetByName(const Context& ctx, const UUID& org_id, const std::string& name) const override;
  Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                            const std::optional<UUID>& exclude_id) const override;
  Result<std::vector<entities::Product>> GetLowCostProducts(const Context& ctx, const UUID& org_id,
                                                            double max_cost) const override;
  Result<bool> HasOrderItems(const Context& ctx, const UUID& id) const override;
  Status Update(const Context& ctx, entities::Product& product) const override;
  Status UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Result<db::Page<entities::Product>> List(const Context& ctx, const ProductFilter& filter, std::int64_t limit,
                                           std::int64_t offset) const override;
  Result<std::int64_t> Count(const Context& ctx, const ProductFilter& filter) const override;

 private:
  // Shared with whoever else holds the pool and kept alive by this object. The operations
  // dereference it without a test, so it must not be null.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<ProductRepositoryImpl> NewProductRepositoryImpl(std::shared_ptr<db::Pool> db);

// Relation loading shared with the repositories that show products beside
// their own rows: one statement per relation, whatever the number of products.
Status LoadProductCategories(pqxx::transaction_base& tx, const std::vector<entities::Product*>& products);
// Replaces the variants each product already holds instead of adding to them. The pointers must be
// valid and lead to products with distinct ids; an empty list sends no statement.
Status LoadProductVariants(pqxx::transaction_base& tx, const std::vector<entities::Product*>& products);

}  // namespace pos::repository
