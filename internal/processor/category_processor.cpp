#include "internal/processor/category_processor.hpp"

#include "internal/mappers/category_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"

namespace pos::processor {
namespace {

db::ValueKey NameKey(const UUID& org_id, std::string_view name) {
  return db::ValueKey("categories.name", {util::ToString(org_id), name});
}

}  // namespace

std::shared_ptr<CategoryProcessorImpl> NewCategoryProcessorImpl(
    std::shared_ptr<const repository::CategoryRepository> categories, std::shared_ptr<const db::TxManager> tx) {
  return std::make_shared<CategoryProcessorImpl>(std::move(categories), std::move(tx));
}

// Hands the lookup result, error included, to OwnedBy together with the caller's organization from
// the context. Callers just pass the resulting error on, since it already has its message.
Result<entities::Category> CategoryProcessorImpl::ownCategory(const Context& ctx, const UUID& id) const {
  return OwnedBy(categoryRepo_->GetByID(ctx, id), CallerOrganization(ctx), "category not found");
}

// A failed lookup is reported as an error and not taken as "free". exclude_id leaves one category
// out of the search: a rename passes the category's own id, a create passes nullopt because there
// is no row yet to exclude.
Status CategoryProcessorImpl::nameFree(const Context& ctx, const UUID& org_id, const std::string& name,
                                       const std::optional<UUID>& exclude_id) const {
  auto taken = categoryRepo_->ExistsByName(ctx, org_id, name, exclude_id);
  if (!taken) return Fail(taken.error().Wrap("failed to check category name uniqueness"));
  if (*taken) return Fail("category with name '" + name + "' already exists for this organization");
  return Ok();
}

Result<models::CategoryResponse> CategoryProcessorImpl::CreateCategory(
    const Context& ctx, const models::CreateCategoryRequest& req) const {
  return txManager_->WithLockedValues<models::CategoryResponse>(
      ctx, {NameKey(req.OrganizationID, req.Name)}, [&](const Context& tx) -> Result<models::CategoryResponse> {
        if (auto st = nameFree(tx, req.OrganizationID, req.Name, std::nullopt); !st) return Fail(st.error());

        entities::Category category;
        category.OrganizationID = req.OrganizationID;
        category.Name = req.Name;
        category.Description = req.Description;
        category.BusinessType = "restaurant";
        category.Metadata.value = db::Json{{"sort_order", req.SortOrder}};
        if (req.ImageURL) category.Metadata.value["image_url"] = *req.ImageURL;
        if (auto st = categoryRepo_->Create(tx, category); !st) {
          return Fail(st.error().Wrap("failed to create category"));
        }
        return mappers::CategoryEntityToResponse(category);
      });
}

Result<models::CategoryResponse> CategoryProcessorImpl::UpdateCategory(
    const Context& ctx, const UUID& id, const models::UpdateCategoryRequest& req) const {
  // Only a category of the caller's organization is changed: the name is locked there.
  std::vector<db::ValueKey> keys;
  if (req.Name) keys.push_back(NameKey(CallerOrganization(ctx), *req.Name));
  return txManager_->WithLockedValues<models::CategoryResponse>(
      ctx, std::move(keys), [&](const Context& tx) { return update(tx, id, req); });
}

Result<models::CategoryResponse> CategoryProcessorImpl::update(const Context& ctx, const UUID& id,
                                                               const models::UpdateCategoryRequest& req) const {
  auto category = ownCategory(ctx, id);
  if (!category) return Fail(category.error());
  if (req.Name && *req.Name != category->Name) {
    if (auto st = nameFree(ctx, category->OrganizationID, *req.Name, category->ID); !st) return Fail(st.error());
  }

  // Only what the request changes is written, so concurrent changes of the
  // other columns survive.
  db::Filters sets;
  if (req.Name) sets.emplace_back("name", db::ToParam(*req.Name));
  if (req.Description) sets.emplace_back("description", db::ToParam(*req.Description));
  db::JsonMap metadata = category->Metadata;
  if (metadata.value.is_null()) metadata.value = db::Json::object();
  if (req.ImageURL) metadata.value["image_url"] = *req.ImageURL;
  if (req.SortOrder) metadata.value["sort_order"] = *req.SortOrder;
  if (metadata != category->Metadata) sets.emplace_back("metadata", db::ToParam(metadata));
  if (auto st = categoryRepo_->UpdateColumns(ctx, id, sets); !st) {
    return Fail(st.error().Wrap("failed to update category"));
  }
  auto saved = categoryRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to update category"));
  return mappers::CategoryEntityToResponse(*saved);
}

Status CategoryProcessorImpl::DeleteCategory(const Context& ctx, const UUID& id) const {
  auto category = ownCategory(ctx, id);
  if (!category) return Fail(category.error());
  auto loaded = categoryRepo_->GetWithProducts(ctx, id);
  if (!loaded) return Fail(loaded.error().Wrap("failed to check category products"));
  // The count goes into the message: three products give "it has 3 products associated with it",
  // and Delete is not reached.
  if (!loaded->products.empty()) {
    return Fail("cannot delete category: it has " + std::to_string(loaded->products.size()) +
                " products associated with it");
  }
  if (auto st = categoryRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete category"));
  return Ok();
}

Result<models::CategoryResponse> CategoryProcessorImpl::GetCategoryByID(const Context& ctx, const UUID& id) const {
  auto category = ownCategory(ctx, id);
  if (!category) return Fail(category.error());
  return mappers::CategoryEntityToResponse(*category);
}

Result<CategoryList> CategoryProcessorImpl::ListCategories(const Context& ctx, const db::Filters& filters,
                                                           std::int64_t page, std::int64_t limit) const {
  // The list never leaves the caller's organization: naming another one gives an empty page.
  const db::Param own = db::ToParam(appcontext::FromGinContext(ctx).OrganizationID);
  db::Filters scoped;
  scoped.emplace_back("organization_id", own);
  for (const auto& f : filters) {
    if (f.first != "organization_id") {
      scoped.push_back(f);
    } else if (f.second != own) {
      return CategoryList{};
    }
  }
  auto rows = categoryRepo_->List(ctx, scoped, limit, util::PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to list categories"));
  CategoryList out;
  out.total = rows->total;
  out.categories.reserve(rows->rows.size());
  for (const auto& c : rows->rows) out.categories.push_back(mappers::CategoryEntityToResponse(c));
  return out;
}

}  // namespace pos::processor
