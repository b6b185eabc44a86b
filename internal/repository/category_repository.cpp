/*
 * Turns category operations into SQL run on a pooled database. Each method passes a lambda to
 * db::Run, or to db::RunSnapshot for the paged list, and issues its statements on the transaction
 * it is handed. The fixed statements bind their values as $1, $2 and so on, and T() supplies the
 * mapping between rows and Category. List and Count build their conditions with the same helper,
 * so equal filters select by equal conditions in both.
 */
#include "internal/repository/category_repository.hpp"

#include "internal/db/list_query.hpp"
#include "internal/db/transaction.hpp"

namespace pos::repository {

using entities::Category;

namespace {

const db::Table<Category>& T() { return Category::Table(); }

// "search" looks in name and description; every other key is a column equality.
db::ListQuery CategoryQuery(const db::Filters& filters) {
  // Given {"search": "tea", "business_type": "cafe"}, the loop sends "tea" to Search over two
  // columns and leaves one pair in equal, which becomes business_type = cafe.
  db::ListQuery q(T().name);
  db::Filters equal;
  for (const auto& [key, value] : filters) {
    // The key must be taken out here, since Filter treats what it gets as column names. A null
    // search value is passed on as empty text.
    if (key == "search") {
      q.Search({"name", "description"}, value.value_or(""));
      continue;
    }
    equal.emplace_back(key, value);
  }
  q.Filter(T(), equal);
  return q;
}

}  // namespace

std::shared_ptr<CategoryRepositoryImpl> NewCategoryRepositoryImpl(std::shared_ptr<db::Pool> db) {
  return std::make_shared<CategoryRepositoryImpl>(std::move(db));
}

Status CategoryRepositoryImpl::Create(const Context& ctx, Category& category) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Insert(tx, T(), category); });
}

// Shared by GetByID and GetWithProducts, so both look a category up in the same way.
constexpr std::string_view kCategoryByID = "SELECT * FROM categories WHERE id = $1 ORDER BY id LIMIT 1";
Result<Category> CategoryRepositoryImpl::GetByID(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::First(db::Exec(tx, kCategoryByID, db::P(id)), T()); });
}

constexpr std::string_view kProductsByCategory = "SELECT * FROM products WHERE category_id = $1";
Result<CategoryWithProducts> CategoryRepositoryImpl::GetWithProducts(const Context& ctx, const UUID& id) const {
  // The return type is spelled out because the lambda returns both a Fail and a
  // CategoryWithProducts, from which no common type can be deduced.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<CategoryWithProducts> {
    auto category = db::First(db::Exec(tx, kCategoryByID, db::P(id)), T());
    // Must come before the dereference below. A failed lookup ends the call with its own error,
    // and the products are not queried.
    if (!category) return Fail(category.error());
    return CategoryWithProducts{
        std::move(*category),
        db::ReadRows(db::Exec(tx, kProductsByCategory, db::P(id)), entities::Product::Table()),
    };
  });
}

// There is no ORDER BY, so the row order is up to the database. Rows whose organization_id is NULL
// do not match an equality.
constexpr std::string_view kCategoriesByOrganization = "SELECT * FROM categories WHERE organization_id = $1";
Result<std::vector<Category>> CategoryRepositoryImpl::GetByOrganization(const Context& ctx,
                                                                        const UUID& org_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Category>> {
    return db::ReadRows(db::Exec(tx, kCategoriesByOrganization, db::P(org_id)), T());
  });
}

constexpr std::string_view kCategoriesByBusinessType = "SELECT * FROM categories WHERE business_type = $1";
Result<std::vector<Category>> CategoryRepositoryImpl::GetByBusinessType(const Context& ctx,
                                                                        const std::string& business_type) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<std::vector<Category>> {
    return db::ReadRows(db::Exec(tx, kCategoriesByBusinessType, db::P(business_type)), T());
  });
}

// Should several rows share the name, the lowest id is picked, so repeated calls agree on one row.
constexpr std::string_view kCategoryByName =
    "SELECT * FROM categories WHERE organization_id = $1 AND name = $2 ORDER BY id LIMIT 1";
Result<Category> CategoryRepositoryImpl::GetByName(const Context& ctx, const UUID& org_id,
                                                   const std::string& name) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) {
    return db::First(db::Exec(tx, kCategoryByName, db::P(org_id, name)), T());
  });
}

constexpr std::string_view kCountByName = "SELECT count(*) FROM categories WHERE organization_id = $1 AND name = $2";
// A separate statement is needed for the exclusion: with a NULL $3, id != $3 would be NULL for
// each row and the count would be 0.
constexpr std::string_view kCountByNameExcept =
    "SELECT count(*) FROM categories WHERE organization_id = $1 AND name = $2 AND id != $3";
Result<bool> CategoryRepositoryImpl::ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                                                  const std::optional<UUID>& exclude_id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Result<bool> {
    // Say category A holds the name "Drinks". Without exclude_id the count is 1 and the result is
    // true; with A excluded the count is 0 and the result is false, so A can keep its own name.
    auto res = exclude_id ? db::Exec(tx, kCountByNameExcept, db::P(org_id, name, *exclude_id))
                          : db::Exec(tx, kCountByName, db::P(org_id, name));
    std::int64_t n = 0;
    // A bare count(*) returns exactly one row even when nothing matches, so res[0][0] exists.
    db::Read(res[0][0], n);
    return n > 0;
  });
}

// Save writes the whole record, so pass a fully loaded category; fields left at their defaults
// would replace the stored values.
Status CategoryRepositoryImpl::Update(const Context& ctx, Category& category) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::Save(tx, T(), category); });
}

Status CategoryRepositoryImpl::UpdateColumns(const Context& ctx, const UUID& id, const db::Filters& sets) const {
  return db::Run(ctx, *db_,
                 [&](pqxx::transaction_base& tx) { return db::UpdateColumns(tx, T(), db::ToParam(id), sets); });
}

constexpr std::string_view kCategoryDelete = "DELETE FROM categories WHERE id = $1";
Status CategoryRepositoryImpl::Delete(const Context& ctx, const UUID& id) const {
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) -> Status {
    // The number of deleted rows is not looked at, so an id that matches nothing also ends in Ok.
    db::Exec(tx, kCategoryDelete, db::P(id));
    return Ok();
  });
}

Result<db::Page<Category>> CategoryRepositoryImpl::List(const Context& ctx, const db::Filters& filters,
                                                        std::int64_t limit, std::int64_t offset) const {
  return db::RunSnapshot(ctx, *db_, [&](pqxx::transaction_base& tx) {
    // Paging needs a fixed order: with LIMIT and OFFSET over unordered rows, a row could turn up
    // on two pages or on none.
    return db::ListPage(tx, T(), CategoryQuery(filters).StableOrder().Page(limit, offset));
  });
}

Result<std::int64_t> CategoryRepositoryImpl::Count(const Context& ctx, const db::Filters& filters) const {
  // No order or page is added, so this counts the full match and not one page of it.
  return db::Run(ctx, *db_, [&](pqxx::transaction_base& tx) { return db::CountRows(tx, CategoryQuery(filters)); });
}

}  // namespace pos::repository
