/*
 * Serves the category routes: it reads the path id, query or body, has the validator check what
 * was bound, and passes the request to the category service. Each step that refuses a request also
 * sends the answer, so a method returns as soon as one does. Service results, good or bad, all
 * leave through Answer together with a line describing the failure. The constants at the top name
 * the operation in answers and logs.
 */
#include "internal/handler/category_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kCreate = "CategoryHandler::CreateCategory";
constexpr std::string_view kList = "CategoryHandler::ListCategories";
constexpr std::string_view kGet = "CategoryHandler::GetCategory";
constexpr std::string_view kUpdate = "CategoryHandler::UpdateCategory";
constexpr std::string_view kDelete = "CategoryHandler::DeleteCategory";

// An empty result means PathID has sent the refusal, so callers just return.
std::optional<util::UUID> CategoryID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid category ID");
}

// The validator picks both code and message, and they are passed on unchanged.
void RefuseInvalid(router::Context& c, const validator::CodedFailure& f, std::string_view op) {
  Refuse(c, f.code, f.message, op);
}

}  // namespace

std::shared_ptr<CategoryHandler> NewCategoryHandler(std::shared_ptr<const service::CategoryService> service,
                                                    std::shared_ptr<const validator::CategoryValidator> validator) {
  return std::make_shared<CategoryHandler>(std::move(service), std::move(validator));
}

void CategoryHandler::CreateCategory(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto req = router::BindJSON<contract::CreateCategoryRequest>(c);
  if (!req) {
    // Here the client gets the binder's own message, while an update with an unreadable body
    // answers a fixed text.
    return RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kCreate, "request binding failed",
                        req.error());
  }
  // The validator returns a failure or nothing, so an empty optional means the request passed. The
  // pointer refers to the local request and holds only for this call.
  if (auto f = categoryValidator_->ValidateCreateCategoryRequest(&*req)) return RefuseInvalid(c, *f, kCreate);
  Answer(c, categoryService_->CreateCategory(c.Ctx(), info, *req), kCreate, "Failed to create category from service");
}

// page and limit replace the defaults only when they are whole numbers; an
// organization_id that is not a UUID is ignored.
void CategoryHandler::ListCategories(router::Context& c) const {
  // Has to come first, since the reads below take the query texts as they are.
  if (RefusedQueryText(c, kList)) return;
  contract::ListCategoriesRequest req;
  req.organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  const auto paging = ReadPaging(c);
  req.page = paging.page;
  req.limit = paging.limit;
  // An absent key leaves the request's own default in place, so the validator sees the same value
  // as for a request that never mentioned it.
  if (auto s = router::QueryText(c, "search")) req.search = *s;
  if (auto t = router::QueryText(c, "business_type")) req.business_type = *t;
  if (auto o = router::QueryText(c, "organization_id")) {
    if (auto id = util::ParseUUID(*o)) req.organization_id = *id;
  }
  // Runs after all keys are read, so the page and limit from the query are checked together with
  // the filters.
  if (auto f = categoryValidator_->ValidateListCategoriesRequest(&req)) {
    logger::FromContext(c.Ctx()).Error(std::string(kList) + " -> request validation failed");
    return RefuseInvalid(c, *f, kList);
  }
  Answer(c, categoryService_->ListCategories(c.Ctx(), req), kList, "Failed to list categories from service");
}

void CategoryHandler::GetCategory(router::Context& c) const {
  auto id = CategoryID(c, kGet);
  if (!id) return;
  Answer(c, categoryService_->GetCategoryByID(c.Ctx(), *id), kGet, "Failed to get category from service");
}

void CategoryHandler::UpdateCategory(router::Context& c) const {
  auto id = CategoryID(c, kUpdate);
  // The id is settled before the body is read, so a bad id is reported even when the body is bad
  // too.
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateCategoryRequest>(c);
  if (!req) {
    return RefuseLogged(c, constants::kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed",
                        req.error());
  }
  if (auto f = categoryValidator_->ValidateUpdateCategoryRequest(&*req)) return RefuseInvalid(c, *f, kUpdate);
  Answer(c, categoryService_->UpdateCategory(c.Ctx(), *id, *req), kUpdate, "Failed to update category from service");
}

void CategoryHandler::DeleteCategory(router::Context& c) const {
  auto id = CategoryID(c, kDelete);
  if (!id) return;
  // Deletion needs no body and no validator call; a usable id is enough to go on.
  Answer(c, categoryService_->DeleteCategory(c.Ctx(), *id), kDelete, "Failed to delete category from service");
}

}  // namespace pos::handler
