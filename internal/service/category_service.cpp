/*
 * Translates category requests into model requests, calls the processor and folds either outcome
 * into one contract::Response. Callers therefore get no Result to test: a failure is an error
 * response built by ServiceFailure. Create, update and get by id finish through CategoryAnswer,
 * while delete and list build their own success bodies.
 */
#include "internal/service/category_service.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/category_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// Every processor failure gets the same internal code, whatever its cause; only the message text
// tells one from another.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "category_service", err.message());
}

// Tests the result before dereferencing it, so callers can pass the processor's answer straight
// in.
contract::Response CategoryAnswer(const Result<models::CategoryResponse>& category) {
  if (!category) return ServiceFailure(category.error());
  return contract::BuildSuccessResponse(mappers::CategoryModelResponseToResponse(*category).ToJson());
}

}  // namespace

std::shared_ptr<CategoryServiceImpl> NewCategoryService(std::shared_ptr<const processor::CategoryProcessor> processor) {
  return std::make_shared<CategoryServiceImpl>(std::move(processor));
}

// Image URL and sort order have no request members: every category starts at sort order 0.
contract::Response CategoryServiceImpl::CreateCategory(const Context& ctx, const appcontext::ContextInfo& info,
                                                       const contract::CreateCategoryRequest& req) const {
  models::CreateCategoryRequest in;
  // The organization comes from the caller's context info and not from the request body.
  in.OrganizationID = info.OrganizationID;
  in.Name = req.name;
  in.Description = req.description;
  in.SortOrder = 0;
  return CategoryAnswer(categoryProcessor_->CreateCategory(ctx, in));
}

contract::Response CategoryServiceImpl::UpdateCategory(const Context& ctx, const UUID& id,
                                                       const contract::UpdateCategoryRequest& req) const {
  // Only the name and description are filled in; the other members of the model request keep their
  // defaults.
  models::UpdateCategoryRequest in;
  in.Name = req.name;
  in.Description = req.description;
  return CategoryAnswer(categoryProcessor_->UpdateCategory(ctx, id, in));
}

contract::Response CategoryServiceImpl::DeleteCategory(const Context& ctx, const UUID& id) const {
  // The status carries no data on success, so the answer is a fixed message object.
  if (auto st = categoryProcessor_->DeleteCategory(ctx, id); !st) return ServiceFailure(st.error());
  return contract::BuildSuccessResponse(contract::Json{{"message", "Category deleted successfully"}});
}

contract::Response CategoryServiceImpl::GetCategoryByID(const Context& ctx, const UUID& id) const {
  return CategoryAnswer(categoryProcessor_->GetCategoryByID(ctx, id));
}

contract::Response CategoryServiceImpl::ListCategories(const Context& ctx,
                                                       const contract::ListCategoriesRequest& req) const {
  // A filter is added only when the request sets it: an absent organization or an empty string
  // leaves that criterion out instead of matching empty values. With only a search text given, the
  // list holds one entry.
  db::Filters filters;
  if (req.organization_id) filters.emplace_back("organization_id", db::ToParam(*req.organization_id));
  if (!req.business_type.empty()) filters.emplace_back("business_type", db::ToParam(req.business_type));
  if (!req.search.empty()) filters.emplace_back("search", db::ToParam(req.search));
  auto list = categoryProcessor_->ListCategories(ctx, filters, req.page, req.limit);
  if (!list) return ServiceFailure(list.error());

  contract::ListCategoriesResponse out;
  // Room for the whole page is reserved at once, so the loop does not reallocate.
  out.categories.reserve(list->categories.size());
  for (const auto& c : list->categories) out.categories.push_back(mappers::CategoryModelResponseToResponse(c));
  out.total_count = list->total;
  // Page and limit are echoed as requested, the same values the processor was given.
  out.page = req.page;
  out.limit = req.limit;
  // Derived from the processor's total and not from the number of rows in this page, which can be
  // smaller.
  out.total_pages = util::TotalPages(list->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

}  // namespace pos::service
