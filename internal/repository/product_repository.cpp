/*
 * Stores and looks up products and loads the categories and variants shown with them. The
 * repository methods run their SQL inside db::Run, or db::RunSnapshot for the paged list, and map
 * rows through the product table description. Single lookups and simple lists return bare product
 * rows; GetWithCategory and List go on to call the two Load functions in the same transaction.
 * Those functions take pointers and fill the products in place, so other repositories can use them
 * on products they hold themselves. List and Count build their conditions with one shared
 * function, which keeps the count in line with the pages.
 */
#include "internal/repository/product_repository.hpp"

#include <unordered_map>

#include "internal/db/list_query.hpp"
#include "internal/db/relation.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::Product;

namespace {

const db::Table<Product>& T() { return Product::Table(); }

// No matching rows gives an empty vector, not an error. The queries sent through here have no
// ORDER BY, so callers must not rely on the order of the result.
Result<std::vector<Product>> Rows(pqxx::transaction_base& tx, std::string_view sql, const db::Params& params) {
  return db::ReadRows(db::Exec(tx, sql, params), T());
}

}  // namespace

constexpr std::string_view kCategoriesByIDs = "SELECT * FROM categories WHERE id = ANY($1::uuid[])";
// The first lambda gives the key to look up, the second stores the row found. The category arrives
// as a const reference, so each product gets its own copy, even when many share one category.
Status LoadProductCategories(pqxx::transaction_base& tx, const std::vector<Product*>& products) {
  db::LoadRelation(
      tx, products, kCategoriesByIDs, entities::Category::Table(),
      [](const Product* p) { return std::optional<UUID>(p->CategoryID); },
      [](Product* p, const entities::Category& c) { p->Category = c; });
  return Ok();
}

constexpr std::string_view kVariantsByProductIDs = "SELECT * FROM product_variants WHERE product_id = ANY($1::uuid[])";
// Collects the ids, fetches the variants of all the products with one statement, then deals them
// out through by_id. The query sets no sort order, so neither is one promised within a product's
// list.
Status LoadProductVariants(pqxx::transaction_base& tx, const std::vector<Product*>& products) {
  if (products.empty()) return Ok();
  std::vector<UUID> ids;
  std::unordered_map<UUID, Product*, boost::hash<UUID>> by_id;
  for (auto* p : products) {
    ids.push_back(p->ID);
    // Expects each product once: emplace keeps the first pointer for an id, so a second object
    // with the same id would get an empty list.
    by_id.emplace(p->ID, p);
    // Clearing first makes a repeated load replace the variants instead of doubling them, and
    // leaves a product without variants with an empty list.
    p->ProductVariants.clear();
  }
  auto found =
      db::ReadRows(db::Exec(tx, kVariantsByProductIDs, {db::UUIDArray(ids)}), entities::ProductVariant::Table());
  for (auto& v : found) {
    // ProductID is read for the lookup before the variant is moved into its product.
    if (auto it = by_id.find(v.ProductID); it != by_id.end()) {
      it->second->ProductVariants.push_back(std::move(v));
    }
  }
  return Ok();
}

std::shared_ptr<ProductRepositoryImpl> NewProductRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<ProductRepositoryImpl>(std::move(db));
}

Status ProductRepositoryImpl::Create(const Context& ctx, Product& product) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), product); });
}

constexpr std::string_view kProductByID = "SELECT * FROM products WHERE id = $1 LIMIT 1";
// Returns the product row alone; Category and ProductVariants are not loaded. GetWithCategory does
// that.
Result<Product> ProductRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kProductByID, db::P(id)), T()); });
}

// Product, category and variants are read in one transaction, and the first step that fails
// decides the result.
Result<Product> ProductRepositoryImpl::GetWithCategory(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<Product> {
    auto product = db::First(db::Exec(tx, kProductByID, db::P(id)), T());
    // A failed lookup is passed on with its own error, and must be, since the lines below
    // dereference product.
    if (!product) return product;
    // The pointer leads into the local result, so the load fills the very object returned at the
    // end.
    if (auto st = LoadProductCategories(tx, {&*product}); !st) return Fail(st.error());
    if (auto st = LoadProductVariants(tx, {&*product}); !st) return Fail(st.error());
    return product;
  });
}

constexpr std::string_view kProductsByOrganization = "SELECT * FROM products WHERE organization_id = $1";
// Returns active and inactive products alike.
Result<std::vector<Product>> ProductRepositoryImpl::GetByOrganization(const Context& ctx, const UUID& org_id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return Rows(tx, kProductsByOrganization, db::P(org_id)); });
}

constexpr std::string_view kProductsByCategory = "SELECT * FROM products WHERE category_id = $1";
Result<std::vector<Product>> ProductRepositoryImpl::GetByCategory(const Context& ctx, const UUID& category_id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return Rows(tx, kProductsByCategory, db::P(category_id)); });
}

constexpr std::string_view kProductsByBusinessType = "SELECT * FROM products WHERE business_type = $1";
Result<std::vector<Product>> ProductRepositoryImpl::GetByBusinessType(const Context& ctx,
                                                                      const std::string& business_type) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return Rows(tx, kProductsByBusinessType, db::P(business_type)); });
}

constexpr std::string_view kProductsActiveByCategory =
    "SELECT * FROM products WHERE category_id = $1 AND is_active = $2";
// The active flag is bound as a parameter fixed to true, so inactive products cannot be asked for
// here.
Result<std::vector<Product>> ProductRepositoryImpl::GetActiveByCategoryID(const Context& ctx,
                                                                          const UUID& category_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return Rows(tx, kProductsActiveByCategory, db::P(category_id, true));
  });
}

constexpr std::string_view kProductBySKU = "SELECT * FROM products WHERE organization_id = $1 AND sku = $2 LIMIT 1";
// The SKU is looked up within one organization, so the same SKU in another organization is not
// found.
Result<Product> ProductRepositoryImpl::GetBySKU(const Context& ctx, const UUID& org_id, const std::string& sku) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kProductBySKU, db::P(org_id, sku)), T());
  });
}

// A nil id to leave out matches no row, so one statement serves both forms.
constexpr std::string_view kProductExistsBySKU =
    "SELECT EXISTS (SELECT 1 FROM products WHERE organization_id = $1 AND sku = $2 AND ($3::uuid IS NULL OR id != $3))";
// With an empty exclude_id the last condition holds for each row, and any product with the SKU
// counts. When a product is being edited, pass its own id: otherwise saving it with an unchanged
// SKU would look like a clash with itself.
Result<bool> ProductRepositoryImpl::ExistsBySKU(const Context& ctx, const UUID& org_id, const std::string& sku,
                                                const std::optional<UUID>& exclude_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kProductExistsBySKU, db::P(org_id, sku, exclude_id));
  });
}

constexpr std::string_view kProductByName = "SELECT * FROM products WHERE organization_id = $1 AND name = $2 LIMIT 1";
Result<Product> ProductRepositoryImpl::GetByName(const Context& ctx, const UUID& org_id,
                                                 const std::string& name) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kProductByName, db::P(org_id, name)), T());
  });
}

constexpr std::string_view kProductExistsByName =
    "SELECT EXISTS (SELECT 1 FROM products WHERE organization_id = $1 AND name = $2 AND ($3::uuid IS NULL OR id != "
    "$3))";
// Works as ExistsBySKU does, with the name in place of the SKU: pass no id for a new product and
// the product's own id for an edit.
Result<bool> ProductRepositoryImpl::ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                                                 const std::optional<UUID>& exclude_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kProductExistsByName, db::P(org_id, name, exclude_id));
  });
}

// The limit is inclusive: with max_cost 5, a product costing exactly 5 is returned. Inactive
// products are left out.
constexpr std::string_view kProductsLowCost =
    "SELECT * FROM products WHERE organization_id = $1 AND cost <= $2 AND is_active = $3";
Result<std::vector<Product>> ProductRepositoryImpl::GetLowCostProducts(const Context& ctx, const UUID& org_id,
                                                                       double max_cost) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return Rows(tx, kProductsLowCost, db::P(org_id, max_cost, true)); });
}

constexpr std::string_view kProductHasOrderItems = "SELECT EXISTS (SELECT 1 FROM order_items WHERE product_id = $1)";
Result<bool> ProductRepositoryImpl::HasOrderItems(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    return db::Exists(tx, kProductHasOrderItems, db::P(id));
  });
}

// Saves the whole record, so values read earlier overwrite changes made in between. UpdateColumns
// avoids that for single fields.
Status ProductRepositoryImpl::Update(const Context& ctx, Product& product) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), product); });
}

Status ProductRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

Status ProductRepositoryImpl::UpdateActiveStatus(const Context& ctx, const UUID& id, bool active) const {
  return UpdateColumns(ctx, id, {{"is_active", db::ToParam(active)}});
}

constexpr std::string_view kProductDelete = "DELETE FROM products WHERE id = $1";
// Does not consult HasOrderItems, so a caller that wants to keep products with orders has to ask
// that first. An id without a row returns Ok.
Status ProductRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    db::Exec(tx, kProductDelete, db::P(id));
    return Ok();
  });
}

namespace {

// Each filter field that is set adds one condition; an empty filter selects the whole table,
// across organizations.
db::ListQuery ProductQuery(const ProductFilter& f) {
  db::ListQuery q{std::string(Product::TableName())};
  if (f.organization_id) q.Equal("organization_id", db::ToParam(*f.organization_id));
  if (f.category_id) q.Equal("category_id", db::ToParam(*f.category_id));
  // Tests whether a value is present, not whether it is true: false selects the inactive products,
  // an empty optional selects both kinds.
  if (f.is_active) q.Equal("is_active", db::ToParam(*f.is_active));
  if (!f.business_type.empty()) q.Equal("business_type", db::ToParam(f.business_type));
  if (!f.search.empty()) q.Search({"name", "description", "sku"}, f.search);
  // Both bounds are inclusive and work on their own. A range of 10 to 20 keeps products priced at
  // 10 and at 20, and a minimum alone leaves the top open.
  if (f.price_min) q.Compare("price", ">=", db::ToParam(*f.price_min));
  if (f.price_max) q.Compare("price", "<=", db::ToParam(*f.price_max));
  return q;
}

}  // namespace

Result<db::Page<Product>> ProductRepositoryImpl::List(const Context& ctx, const ProductFilter& filter,
                                                      std::int64_t limit, std::int64_t offset) const {
  // The page, the categories and the variants come from separate statements, so they run together
  // in one snapshot to describe the same state of the data.
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<db::Page<Product>> {
    // A fixed order has to come with paging: without it, rows could move between pages and be
    // shown twice or not at all. With limit 20 and offset 40, the rows returned are the 41st to
    // the 60th.
    auto page = db::ListPage(tx, T(), ProductQuery(filter).StableOrder().Page(limit, offset));
    if (!page) return Fail(page.error());
    std::vector<Product*> ptrs;
    // The pointers lead into page->rows, which must keep its size until both loads are done.
    for (auto& p : page->rows) ptrs.push_back(&p);
    if (auto st = LoadProductCategories(tx, ptrs); !st) return Fail(st.error());
    if (auto st = LoadProductVariants(tx, ptrs); !st) return Fail(st.error());
    return page;
  });
}

// Takes no limit or offset, so it gives the number of matches over all pages for the same filter.
Result<std::int64_t> ProductRepositoryImpl::Count(const Context& ctx, const ProductFilter& filter) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountRows(tx, ProductQuery(filter)); });
}

}  // namespace pos::repository
