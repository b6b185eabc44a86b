/*
 * Checks order, payment, split-bill, void and refund requests against declared rule tables and
 * answers with a Status. Flat requests go straight through the shared FieldValidator. Requests
 * with a list or a condition between fields use a local collector, which takes the record's own
 * rules first, then the conditional checks, then the list elements. Both paths word failures alike
 * and return them together in one validation error. The paging rules belong to the validator
 * object, while the other tables are function-local statics shared by its instances.
 */
#include "internal/validator/order_validator.hpp"

#include <string>
#include <vector>

namespace pos::validator {

// The paging rules are compiled here, so a malformed rule text makes construction throw
// std::logic_error. The validator pointer is dereferenced later without a test and must not be
// null.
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


// Payments, split bills, voids and refunds.

namespace {

// Collects failures of a record and of its list elements, worded as the
// field validator words them.
class Failures {
 public:
  template <class T>
  void Record(const T& value, const Rules<T>& rules) {
    for (const auto& f : rules.Check(value)) Add(rules.record_name(), f);
  }
  // Each element is checked under an indexed record name, so a bad quantity in the second void
  // item reads 'VoidOrderRequest.Items[1].Quantity'. The index appears only in the text; the
  // stored FieldError comes from the element's rules, which don't know the position. An empty list
  // adds nothing, so a list that must have entries needs RequiredIf as well.
  template <class E>
  void List(const std::string& prefix, const std::vector<E>& list, const Rules<E>& rules) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string record = prefix + "[" + std::to_string(i) + "]";
      for (const auto& f : rules.Check(list[i])) Add(record, f);
    }
  }
  // A list required only for one type ("required_if").
  void RequiredIf(const std::string& record, const std::string& field, bool missing, const std::string& param) {
    // The caller works out the condition; this only records the outcome under the tag
    // "required_if", with param naming the field and value that made it required.
    if (missing) Add(record, FieldError{field, "required_if", param});
  }
  // Moves the collected text and fields into the error, so call it once, after the last check.
  Status Result() {
    if (fields_.empty()) return Ok();
    return Fail(Error::Validation(std::move(text_), std::move(fields_)));
  }

 private:
  // Text and field list grow together, one line and one entry per failure in the same order. The
  // newline goes in before each line but the first, so the text has no trailing break.
  void Add(const std::string& record, const FieldError& f) {
    if (!text_.empty()) text_ += '\n';
    text_ += detail::FailureLine(record, f);
    fields_.push_back(f);
  }
  std::string text_;
  std::vector<FieldError> fields_;
};

using contract::CreatePaymentRequest;
using contract::PaymentOrderItemRequest;
using contract::RefundPaymentRequest;
using contract::SplitBillItemRequest;
using contract::SplitBillRequest;
using contract::VoidItemRequest;
using contract::VoidOrderRequest;
using models::RefundOrderItemRequest;
using models::RefundOrderRequest;

// For a plain number, "required" already refuses 0, which leaves "min=0" to catch negatives: 0
// fails on required and -5 on min. The description limit counts UTF-8 characters, unlike the byte
// count used for inventory reasons.
const Rules<CreatePaymentRequest>& PaymentRules() {
  // Field returns a reference to the temporary Rules object, so plain auto matters: it makes r a
  // copy, where a reference would dangle after this statement. The table is built on the first
  // call and reused from then on; the other tables below work the same way.
  static const auto r = Rules<CreatePaymentRequest>("CreatePaymentRequest")
                            .Field("OrderID", &CreatePaymentRequest::order_id, "required")
                            .Field("PaymentMethodID", &CreatePaymentRequest::payment_method_id, "required")
                            .Field("Amount", &CreatePaymentRequest::amount, "required,min=0")
                            .Field("SplitNumber", &CreatePaymentRequest::split_number, "omitempty,min=1")
                            .Field("SplitTotal", &CreatePaymentRequest::split_total, "omitempty,min=1")
                            .Field("SplitType", &CreatePaymentRequest::split_type, "omitempty,oneof=AMOUNT ITEM")
                            .Field("SplitDescription", &CreatePaymentRequest::split_description, "omitempty,max=255");
  return r;
}
const Rules<PaymentOrderItemRequest>& PaymentItemRules() {
  static const auto r = Rules<PaymentOrderItemRequest>("PaymentOrderItemRequest")
                            .Field("OrderItemID", &PaymentOrderItemRequest::order_item_id, "required")
                            .Field("Amount", &PaymentOrderItemRequest::amount, "required,min=0");
  return r;
}
const Rules<RefundPaymentRequest>& RefundPaymentRules() {
  static const auto r = Rules<RefundPaymentRequest>("RefundPaymentRequest")
                            .Field("RefundAmount", &RefundPaymentRequest::refund_amount, "required,min=0")
                            .Field("Reason", &RefundPaymentRequest::reason, "omitempty,max=255");
  return r;
}
// Amount has no "required" because an ITEM split may leave it at 0. The AMOUNT case is enforced
// separately in Validate, as a single field's rule cannot look at Type.
const Rules<SplitBillRequest>& SplitRules() {
  static const auto r = Rules<SplitBillRequest>("SplitBillRequest")
                            .Field("OrderID", &SplitBillRequest::order_id, "required")
                            .Field("PaymentMethodID", &SplitBillRequest::payment_method_id, "required")
                            .Field("Type", &SplitBillRequest::type, "required,oneof=ITEM AMOUNT")
                            .Field("Amount", &SplitBillRequest::amount, "min=0");
  return r;
}
const Rules<SplitBillItemRequest>& SplitItemRules() {
  static const auto r = Rules<SplitBillItemRequest>("SplitBillItemRequest")
                            .Field("OrderItemID", &SplitBillItemRequest::order_item_id, "required")
                            .Field("Quantity", &SplitBillItemRequest::quantity, "required,min=0");
  return r;
}
// The rules cover the record's own fields; whether Items may be empty depends on Type and is
// decided in Validate.
const Rules<VoidOrderRequest>& VoidRules() {
  static const auto r = Rules<VoidOrderRequest>("VoidOrderRequest")
                            .Field("OrderID", &VoidOrderRequest::order_id, "required")
                            .Field("Reason", &VoidOrderRequest::reason, "required")
                            .Field("Type", &VoidOrderRequest::type, "required,oneof=ALL ITEM");
  return r;
}
const Rules<VoidItemRequest>& VoidItemRules() {
  static const auto r = Rules<VoidItemRequest>("VoidItemRequest")
                            .Field("OrderItemID", &VoidItemRequest::order_item_id, "required")
                            .Field("Quantity", &VoidItemRequest::quantity, "required,min=1");
  return r;
}
// Nothing is required here: a body with no reason and no amount passes, and limits apply only to
// values that were given.
const Rules<RefundOrderRequest>& RefundOrderRules() {
  static const auto r = Rules<RefundOrderRequest>("RefundOrderRequest")
                            .Field("Reason", &RefundOrderRequest::reason, "omitempty,max=255")
                            .Field("RefundAmount", &RefundOrderRequest::refund_amount, "omitempty,min=0");
  return r;
}
// Only the item id is mandatory. A quantity left out passes at omitempty, while -1 goes on to fail
// min=1.
const Rules<RefundOrderItemRequest>& RefundOrderItemRules() {
  static const auto r = Rules<RefundOrderItemRequest>("RefundOrderItemRequest")
                            .Field("OrderItemID", &RefundOrderItemRequest::order_item_id, "required")
                            .Field("RefundQuantity", &RefundOrderItemRequest::refund_quantity, "omitempty,min=1")
                            .Field("RefundAmount", &RefundOrderItemRequest::refund_amount, "omitempty,min=0")
                            .Field("Reason", &RefundOrderItemRequest::reason, "omitempty,max=255");
  return r;
}

}  // namespace

Status OrderValidatorImpl::Validate(const CreatePaymentRequest& req) const {
  Failures f;
  f.Record(req, PaymentRules());
  f.List("CreatePaymentRequest.PaymentOrderItems", req.payment_order_items, PaymentItemRules());
  return f.Result();
}

// This record has no list or cross-field condition to check, so the plain field validator is
// enough.
Status OrderValidatorImpl::Validate(const RefundPaymentRequest& req) const {
  return validator_->Struct(req, RefundPaymentRules());
}

Status OrderValidatorImpl::Validate(const SplitBillRequest& req) const {
  Failures f;
  f.Record(req, SplitRules());
  // Fires only for the exact type "ITEM"; an unknown type is already reported by the oneof rule
  // and triggers neither condition.
  f.RequiredIf("SplitBillRequest", "Items", req.type == "ITEM" && req.items.empty(), "Type ITEM");
  // Zero passes "min=0" in the table and is caught here. A negative amount fails in the table and
  // is not equal to 0, so it is reported once.
  f.RequiredIf("SplitBillRequest", "Amount", req.type == "AMOUNT" && req.amount == 0, "Type AMOUNT");
  // Elements are checked whatever the type, so a bad item sent with an AMOUNT split still fails
  // the request.
  f.List("SplitBillRequest.Items", req.items, SplitItemRules());
  return f.Result();
}

Status OrderValidatorImpl::Validate(const VoidOrderRequest& req) const {
  Failures f;
  f.Record(req, VoidRules());
  // Type ALL passes without items, but any items sent along with it still go through the element
  // rules below.
  f.RequiredIf("VoidOrderRequest", "Items", req.type == "ITEM" && req.items.empty(), "Type ITEM");
  f.List("VoidOrderRequest.Items", req.items, VoidItemRules());
  return f.Result();
}

Status OrderValidatorImpl::Validate(const RefundOrderRequest& req) const {
  Failures f;
  f.Record(req, RefundOrderRules());
  // An empty list passes, because no condition asks for entries; an element that is present must
  // still name its order item.
  f.List("RefundOrderRequest.OrderItems", req.order_items, RefundOrderItemRules());
  return f.Result();
}

}  // namespace pos::validator
