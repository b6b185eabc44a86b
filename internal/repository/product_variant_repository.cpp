/*
 * Runs the storage operations for product variants, one db::Run call per method, with the caller's
 * context and the shared pool. The lambda passed in works on the transaction it receives, and rows
 * become ProductVariant values through the column description from T(). Inserts and both kinds of
 * update go to shared db helpers, while the lookups and the delete use the SQL constants beside
 * their methods. None of those constants tests an organization, so a caller that needs that limit
 * has to apply it.
 */
#include "internal/repository/product_variant_repository.hpp"

#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::ProductVariant;

namespace {
// The unnamed namespace keeps T() local; the other repository sources define their own T() with
// the same signature, which would clash at link time.
const db::Table<ProductVariant>& T() { return ProductVariant::Table(); }
}  // namespace

// The pool must not be null, because the methods dereference db_ without a test.
std::shared_ptr<ProductVariantRepositoryImpl> NewProductVariantRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<ProductVariantRepositoryImpl>(std::move(db));
}

Status ProductVariantRepositoryImpl::Create(const Context& ctx, ProductVariant& variant) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), variant); });
}

constexpr std::string_view kVariantByID = "SELECT * FROM product_variants WHERE id = $1 LIMIT 1";
// An unknown id comes back as an error in the Result, not as an empty variant.
Result<ProductVariant> ProductVariantRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kVariantByID, db::P(id)), T()); });
}

constexpr std::string_view kVariantsByProduct = "SELECT * FROM product_variants WHERE product_id = $1";
Result<std::vector<ProductVariant>> ProductVariantRepositoryImpl::GetByProductID(const Context& ctx,
                                                                                 const UUID& product_id) const {
  // The statement has no ORDER BY, so callers must not rely on the order of the variants.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<ProductVariant>> {
    return db::ReadRows(db::Exec(tx, kVariantsByProduct, db::P(product_id)), T());
  });
}

constexpr std::string_view kVariantByProductAndName =
    "SELECT * FROM product_variants WHERE product_id = $1 AND name = $2 LIMIT 1";
Result<ProductVariant> ProductVariantRepositoryImpl::GetByProductAndName(const Context& ctx, const UUID& product_id,
                                                                         const std::string& name) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kVariantByProductAndName, db::P(product_id, name)), T());
  });
}

// A nil id to leave out matches no row, so one statement serves both forms.
constexpr std::string_view kVariantExistsByName =
    "SELECT EXISTS (SELECT 1 FROM product_variants WHERE product_id = $1 AND name = $2 "
    "AND ($3::uuid IS NULL OR id != $3))";
// With exclude_id absent any variant of the product with this name counts. With an id, that row is
// left out, so a variant saved under its unchanged name does not collide with itself.
Result<bool> ProductVariantRepositoryImpl::ExistsByName(const Context& ctx, const UUID& product_id,
                                                        const std::string& name,
                                                        const std::optional<UUID>& exclude_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kVariantExistsByName, db::P(product_id, name, exclude_id));
  });
}

Status ProductVariantRepositoryImpl::Update(const Context& ctx, ProductVariant& variant) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), variant); });
}

Status ProductVariantRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kVariantDelete = "DELETE FROM product_variants WHERE id = $1";
// The number of deleted rows is not examined, so an unknown id also ends in Ok().
Status ProductVariantRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kVariantDelete, db::P(id));
    return Ok();
  });
}

}  // namespace pos::repository
