/*
 * Maps variant requests to models, calls the processor and turns its results into envelopes. Calls
 * that yield one variant go through VariantAnswer; the list by product builds a JSON array, and
 * delete answers with a message. A failure on these paths ends in ServiceFailure, so the error
 * code is the same for all operations.
 */
#include "internal/service/product_variant_service.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/product_variant_mapper.hpp"

namespace pos::service {
namespace {

// Local to this file through the unnamed namespace; the source name in the envelope sets these
// errors apart from those of the product service.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "product_variant_service", err.message());
}

// Taking the Result whole lets each method pass its processor call straight in, with the error
// tested before the value is read.
contract::Response VariantAnswer(const Result<models::ProductVariantResponse>& v) {
  if (!v) return ServiceFailure(v.error());
  return contract::BuildSuccessResponse(mappers::ProductVariantModelResponseToResponse(*v).ToJson());
}

}  // namespace

std::shared_ptr<ProductVariantServiceImpl> NewProductVariantService(
    std::shared_ptr<const processor::ProductVariantProcessor> processor) {
  return std::make_shared<ProductVariantServiceImpl>(std::move(processor));
}

// The caller's organization reaches the processor through the context.
contract::Response ProductVariantServiceImpl::CreateProductVariant(
    const Context& ctx, const appcontext::ContextInfo&, const contract::CreateProductVariantRequest& req) const {
  return VariantAnswer(variantProcessor_->CreateProductVariant(ctx, mappers::CreateProductVariantRequestToModel(req)));
}

contract::Response ProductVariantServiceImpl::UpdateProductVariant(
    const Context& ctx, const UUID& id, const contract::UpdateProductVariantRequest& req) const {
  return VariantAnswer(
      variantProcessor_->UpdateProductVariant(ctx, id, mappers::UpdateProductVariantRequestToModel(req)));
}

contract::Response ProductVariantServiceImpl::DeleteProductVariant(const Context& ctx, const UUID& id) const {
  // st lives only within this if statement; once it is known to be good, nothing more is needed
  // from it.
  if (auto st = variantProcessor_->DeleteProductVariant(ctx, id); !st) return ServiceFailure(st.error());
  return contract::BuildSuccessResponse(contract::Json{{"message", "Product variant deleted successfully"}});
}

contract::Response ProductVariantServiceImpl::GetProductVariantByID(const Context& ctx, const UUID& id) const {
  return VariantAnswer(variantProcessor_->GetProductVariantByID(ctx, id));
}

contract::Response ProductVariantServiceImpl::GetProductVariantsByProductID(const Context& ctx,
                                                                            const UUID& product_id) const {
  auto list = variantProcessor_->GetProductVariantsByProductID(ctx, product_id);
  if (!list) return ServiceFailure(list.error());
  // An explicit array makes a product without variants answer with an empty list. A failed lookup
  // has already returned above, so the two cases stay distinct.
  contract::Json out = contract::Json::array();
  for (const auto& v : *list) out.push_back(mappers::ProductVariantModelResponseToResponse(v).ToJson());
  return contract::BuildSuccessResponse(std::move(out));
}

}  // namespace pos::service
