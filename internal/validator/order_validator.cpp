#include "internal/validator/order_validator.hpp"

namespace pos::validator {

OrderValidatorImpl::OrderValidatorImpl(std::shared_ptr<const FieldValidator> validator)
    : validator_(std::move(validator)),
      listRules_(Rules<models::ListOrdersRequest>("ListOrdersRequest")
                     .Field("Page", &models::ListOrdersRequest::page, "required,min=1")
                     .Field("Limit", &models::ListOrdersRequest::limit, "required,min=1,max=100")) {}

std::shared_ptr<OrderValidatorImpl> NewOrderValidator(std::shared_ptr<const FieldValidator> validator) {
  return std::make_shared<OrderValidatorImpl>(std::move(validator));
}

Status OrderValidatorImpl::Validate(const models::ListOrdersRequest& req) const {
  return validator_->Struct(req, listRules_);
}

}  // namespace pos::validator
