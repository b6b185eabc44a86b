/*
 * Translates product requests to models or to a repository filter, calls the processor and wraps
 * the outcome. Create, update and get share ProductAnswer, which turns one Result into either
 * envelope; delete and list test their results themselves. Failures end in ServiceFailure on both
 * paths.
 */
#include "internal/service/product_service.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/product_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// The unnamed namespace keeps this helper local to the file, so other services can have a
// ServiceFailure that reports a different source.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "product_service", err.message());
}

// The error is handled first because *p may be read only when the Result holds a value.
contract::Response ProductAnswer(const Result<models::ProductResponse>& p) {
  if (!p) return ServiceFailure(p.error());
  return contract::BuildSuccessResponse(mappers::ProductModelResponseToResponse(*p).ToJson());
}

}  // namespace

std::shared_ptr<ProductServiceImpl> NewProductService(std::shared_ptr<const processor::ProductProcessor> processor) {
  return std::make_shared<ProductServiceImpl>(std::move(processor));
}

contract::Response ProductServiceImpl::CreateProduct(const Context& ctx, const appcontext::ContextInfo& info,
                                                     const contract::CreateProductRequest& req) const {
  // The organization comes from the caller's context info and is handed to the mapper beside the
  // request.
  return ProductAnswer(
      productProcessor_->CreateProduct(ctx, mappers::CreateProductRequestToModel(req, info.OrganizationID)));
}

contract::Response ProductServiceImpl::UpdateProduct(const Context& ctx, const UUID& id,
                                                     const contract::UpdateProductRequest& req) const {
  return ProductAnswer(productProcessor_->UpdateProduct(ctx, id, mappers::UpdateProductRequestToModel(req)));
}

contract::Response ProductServiceImpl::DeleteProduct(const Context& ctx, const UUID& id) const {
  // The status brings no product to show after a delete, so success is a fixed message.
  if (auto st = productProcessor_->DeleteProduct(ctx, id); !st) return ServiceFailure(st.error());
  return contract::BuildSuccessResponse(contract::Json{{"message", "Product deleted successfully"}});
}

contract::Response ProductServiceImpl::GetProductByID(const Context& ctx, const UUID& id) const {
  return ProductAnswer(productProcessor_->GetProductByID(ctx, id));
}

contract::Response ProductServiceImpl::ListProducts(const Context& ctx,
                                                    const contract::ListProductsRequest& req) const {
  // The filter carries just the search conditions; page and limit travel beside it as separate
  // arguments.
  repository::ProductFilter filter;
  filter.organization_id = req.organization_id;
  filter.category_id = req.category_id;
  filter.is_active = req.is_active;
  filter.business_type = req.business_type;
  filter.search = req.search;
  filter.price_min = req.min_price;
  filter.price_max = req.max_price;
  auto list = productProcessor_->ListProducts(ctx, filter, req.page, req.limit);
  if (!list) return ServiceFailure(list.error());

  contract::ListProductsResponse out;
  out.products.reserve(list->products.size());
  for (const auto& p : list->products) out.products.push_back(mappers::ProductModelResponseToResponse(p));
  out.total_count = list->total;
  // The page and limit are reported just as they were sent to the processor, and the page count
  // rests on the same limit.
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = util::TotalPages(list->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

}  // namespace pos::service
