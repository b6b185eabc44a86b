/*
 * Handles create, list, read, update and delete requests for products. Path ids, queries and
 * bodies are turned into typed values first, the validator is asked where there is a request
 * object, and the service's result goes to Answer. A refusal ends the method at that point, so the
 * service sees only requests that passed the steps before it.
 */
#include "internal/handler/product_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kCreate = "ProductHandler::CreateProduct";
constexpr std::string_view kList = "ProductHandler::ListProducts";
constexpr std::string_view kGet = "ProductHandler::GetProduct";
constexpr std::string_view kUpdate = "ProductHandler::UpdateProduct";
constexpr std::string_view kDelete = "ProductHandler::DeleteProduct";

std::optional<util::UUID> ProductID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid product ID");
}

}  // namespace

std::shared_ptr<ProductHandler> NewProductHandler(std::shared_ptr<const service::ProductService> service,
                                                  std::shared_ptr<const validator::ProductValidator> validator) {
  return std::make_shared<ProductHandler>(std::move(service), std::move(validator));
}

void ProductHandler::CreateProduct(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto req = router::BindJSON<contract::CreateProductRequest>(c);
  if (!req) {
    return RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), kCreate, "request binding failed",
                        req.error());
  }
  // The validator takes a plain pointer; &*req is valid because a body that did not bind has
  // returned above.
  if (auto f = productValidator_->ValidateCreateProductRequest(&*req)) return Refuse(c, f->code, f->message, kCreate);
  Answer(c, productService_->CreateProduct(c.Ctx(), info, *req), kCreate, "Failed to create product from service");
}

// Values that do not parse leave their member at its default.
void ProductHandler::ListProducts(router::Context& c) const {
  // Runs before any value is read, because the reads below drop what they cannot parse without
  // telling the client.
  if (RefusedQueryText(c, kList)) return;
  contract::ListProductsRequest req;
  req.organization_id = appcontext::FromGinContext(c.Ctx()).OrganizationID;
  // Only whole numbers replace the starting page 1 and limit 10: page=2&limit=x gives page 2 and
  // limit 10. Zero and negative numbers are not filtered out here and go on to the validator.
  const auto paging = ReadPaging(c);
  req.page = paging.page;
  req.limit = paging.limit;
  if (auto s = router::QueryText(c, "search")) req.search = *s;
  if (auto t = router::QueryText(c, "business_type")) req.business_type = *t;
  if (auto id = router::QueryUUID(c, "organization_id"); id && *id) req.organization_id = **id;
  // The parser's result has two layers, and both must hold a value before the double dereference.
  // With either one empty, category_id is left as it was.
  if (auto id = router::QueryUUID(c, "category_id"); id && *id) req.category_id = **id;
  // Assigned as it comes, unlike the prices below, where an empty result must not be dereferenced.
  req.is_active = router::QueryBool(c, "is_active");
  if (auto v = router::QueryDouble(c, "min_price"); v && *v) req.min_price = **v;
  if (auto v = router::QueryDouble(c, "max_price"); v && *v) req.max_price = **v;
  if (auto f = productValidator_->ValidateListProductsRequest(&req)) {
    logger::FromContext(c.Ctx()).Error(std::string(kList) + " -> request validation failed");
    return Refuse(c, f->code, f->message, kList);
  }
  Answer(c, productService_->ListProducts(c.Ctx(), req), kList, "Failed to list products from service");
}

void ProductHandler::GetProduct(router::Context& c) const {
  auto id = ProductID(c, kGet);
  if (!id) return;
  Answer(c, productService_->GetProductByID(c.Ctx(), *id), kGet, "Failed to get product from service");
}

void ProductHandler::UpdateProduct(router::Context& c) const {
  auto id = ProductID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateProductRequest>(c);
  if (!req) {
    // The path id has been accepted by now, so this refusal concerns the body alone; the binding
    // error is passed along separately and the client's message is fixed text.
    return RefuseLogged(c, constants::kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed",
                        req.error());
  }
  if (auto f = productValidator_->ValidateUpdateProductRequest(&*req)) return Refuse(c, f->code, f->message, kUpdate);
  Answer(c, productService_->UpdateProduct(c.Ctx(), *id, *req), kUpdate, "Failed to update product from service");
}

void ProductHandler::DeleteProduct(router::Context& c) const {
  auto id = ProductID(c, kDelete);
  if (!id) return;
  Answer(c, productService_->DeleteProduct(c.Ctx(), *id), kDelete, "Failed to delete product from service");
}

}  // namespace pos::handler
