#pragma once
// Field rules of the order requests; the handlers answer a failure "validation_failed".
#include <memory>

#include "internal/contract/order_contract.hpp"
#include "internal/models/order_model.hpp"
#include "internal/validator/field_validator.hpp"

namespace pos::validator {

class OrderValidator {
 public:
  virtual ~OrderValidator() = default;
  // page required and at least 1, limit required and from 1 to 100.
  virtual Status Validate(const models::ListOrdersRequest& req) const = 0;
  // Payments, split bills, voids and refunds: the field rules of each body,
  // list elements included ("Record.List[i].Field").
  virtual Status Validate(const contract::CreatePaymentRequest& req) const = 0;
  virtual Status Validate(const contract::RefundPaymentRequest& req) const = 0;
  virtual Status Validate(const contract::SplitBillRequest& req) const = 0;
  virtual Status Validate(const contract::VoidOrderRequest& req) const = 0;
  virtual Status Validate(const models::RefundOrderRequest& req) const = 0;
};

class OrderValidatorImpl final : public OrderValidator {
 public:
  explicit OrderValidatorImpl(std::shared_ptr<const FieldValidator> validator);
  Status Validate(const models::ListOrdersRequest& req) const override;
  Status Validate(const contract::CreatePaymentRequest& req) const override;
  Status Validate(const contract::RefundPaymentRequest& req) const override;
  Status Validate(const contract::SplitBillRequest& req) const override;
  Status Validate(const contract::VoidOrderRequest& req) const override;
  Status Validate(const models::RefundOrderRequest& req) const override;

 private:
  std::shared_ptr<const FieldValidator> validator_;
  Rules<models::ListOrdersRequest> listRules_;
};

std::shared_ptr<OrderValidatorImpl> NewOrderValidator(std::shared_ptr<const FieldValidator> validator);

}  // namespace pos::validator
