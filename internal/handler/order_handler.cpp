/*
 * Answers the order routes, including payments, split bills, voids and refunds. A method takes the
 * caller's ids from the context, parses the path id and body it needs, validates where the route
 * has a check, converts the contract type to a model, calls the service, and sends either the
 * result or a Failure. OrderID and Body write the error answer themselves and return an empty
 * optional, after which the method must return. Errors here carry the op name as their entity,
 * where the handlers built on Refuse send "request".
 */
#include "internal/handler/order_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/contract/order_contract.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/logger/logger.hpp"
#include "internal/mappers/payment_mapper.hpp"
#include "internal/router/binding.hpp"
#include "internal/transformer/order_transformer.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kCreate = "OrderHandler::CreateOrder";
constexpr std::string_view kAdd = "OrderHandler::AddToOrder";
constexpr std::string_view kGet = "OrderHandler::GetOrderByID";
constexpr std::string_view kList = "OrderHandler::ListOrders";
constexpr std::string_view kUpdate = "OrderHandler::UpdateOrder";
constexpr std::string_view kCustomer = "OrderHandler::SetOrderCustomer";
constexpr std::string_view kPay = "OrderHandler::CreatePayment";
constexpr std::string_view kRefundPay = "OrderHandler::RefundPayment";
constexpr std::string_view kSplit = "OrderHandler::SplitBill";
constexpr std::string_view kVoid = "OrderHandler::VoidOrder";
constexpr std::string_view kRefund = "OrderHandler::RefundOrder";

// The log line holds op and code, and the cause goes into the field "error". The caller gets the
// same code and cause.
void Failure(router::Context& c, std::string_view op, std::string_view code, std::string cause) {
  // Must stay ahead of the answer: the next statement moves cause away, and logging afterwards
  // would read a moved-from string.
  logger::FromContext(c.Ctx()).WithField("error", cause).Error(std::string(op) + " -> " + std::string(code));
  util::HandleResponse(c, contract::BuildErrorResponse(std::string(code), std::string(op), std::move(cause)), op);
}

// The path id, or the "invalid_id" answer (with the parser's text unless a cause is given).
std::optional<util::UUID> OrderID(router::Context& c, std::string_view op, std::optional<std::string> cause = {}) {
  // Only the path parameter "id" is read, so a route that uses this method must declare its id
  // under that name.
  auto id = router::ParamUUID(c, "id");
  if (!id) {
    Failure(c, op, constants::kCodeInvalidID, cause.value_or(id.error().message()));
    return std::nullopt;
  }
  return *id;
}

// Binds the JSON body to T. T cannot be deduced from the arguments, so each call names the request
// type it expects.
template <class T>
std::optional<T> Body(router::Context& c, std::string_view op) {
  auto body = router::BindJSON<T>(c);
  if (!body) {
    Failure(c, op, constants::kCodeInvalidRequest, body.error().message());
    return std::nullopt;
  }
  // Without the move the optional would be built from a copy of the whole request, since *body is
  // an lvalue.
  return std::move(*body);
}

}  // namespace

std::shared_ptr<OrderHandler> NewOrderHandler(std::shared_ptr<const service::OrderService> service,
                                              std::shared_ptr<const validator::OrderValidator> validator) {
  return std::make_shared<OrderHandler>(std::move(service), std::move(validator));
}

void OrderHandler::CreateOrder(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto body = Body<contract::CreateOrderRequest>(c, kCreate);
  if (!body) return;
  auto req = transformer::CreateOrderRequestToModel(*body);
  // Set after the conversion, so the user from the context stands whatever the converted body
  // held.
  req.user_id = info.UserID;
  auto order = orderService_->CreateOrder(c.Ctx(), req, info.OrganizationID);
  // Service errors on this route share one code, so only the message tells them apart.
  // CreatePayment is the route that singles out time-outs.
  if (!order) return Failure(c, kCreate, constants::kCodeInternalError, order.error().message());
  Succeed(c, transformer::OrderModelToContract(*order).ToJson(), kCreate);
}

void OrderHandler::AddToOrder(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  // The id is parsed ahead of the body. When both are wrong the caller gets the invalid-id answer
  // and the body is not bound.
  auto id = OrderID(c, kAdd);
  if (!id) return;
  auto body = Body<contract::AddToOrderRequest>(c, kAdd);
  if (!body) return;
  // The order comes from the path and the organization from the context, so the converted body
  // supplies only what is to be added.
  auto res = orderService_->AddToOrder(c.Ctx(), *id, transformer::AddToOrderRequestToModel(*body), info.OrganizationID);
  if (!res) return Failure(c, kAdd, constants::kCodeInternalError, res.error().message());
  Succeed(c, transformer::AddToOrderModelToContract(*res).ToJson(), kAdd);
}

void OrderHandler::GetOrderByID(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto id = OrderID(c, kGet);
  if (!id) return;
  auto order = orderService_->GetOrderByID(c.Ctx(), *id, info.OrganizationID);
  if (!order) return Failure(c, kGet, constants::kCodeInternalError, order.error().message());
  Succeed(c, transformer::OrderModelToContract(*order).ToJson(), kGet);
}

void OrderHandler::ListOrders(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  // RefusedQueryText makes the same check but would answer with entity "request" and another code,
  // so the status is tested directly to keep this handler's error form.
  if (auto st = router::CheckQueryText(c); !st) {
    return Failure(c, kList, constants::kCodeInvalidQueryParameters, st.error().message());
  }
  contract::ListOrdersQuery q;
  // Ties each query key to the member that takes its text, so another text filter needs just one
  // more pair. Only the first entry spells out std::pair: it fixes the element type, and the bare
  // braces after it convert to that type, so the members listed here must share one type. Dates,
  // flags and ids are still plain text at this step, and a missing key leaves its member empty.
  for (auto [key, member] : {std::pair{"outlet_id", &q.outlet_id}, {"user_id", &q.user_id},
                             {"customer_id", &q.customer_id}, {"order_type", &q.order_type},
                             {"status", &q.status}, {"payment_status", &q.payment_status},
                             {"is_void", &q.is_void}, {"is_refund", &q.is_refund},
                             {"date_from", &q.date_from}, {"date_to", &q.date_to}}) {
    *member = router::QueryText(c, key);
  }
  // Read outside the loop because a missing search becomes an empty string rather than an empty
  // optional.
  q.search = router::QueryText(c, "search").value_or("");
  // A missing page counts as 1 and a missing limit as 10, but text that is not a number, such as
  // page=abc, is refused. A number like page=0 passes this step and goes on to the validator.
  auto page = router::QueryInt(c, "page", 1);
  if (!page) return Failure(c, kList, constants::kCodeInvalidQueryParameters, page.error().message());
  auto limit = router::QueryInt(c, "limit", 10);
  if (!limit) return Failure(c, kList, constants::kCodeInvalidQueryParameters, limit.error().message());
  q.page = *page;
  q.limit = *limit;

  auto req = transformer::ListOrdersQueryToModel(q);
  // The validator takes the converted model, so the conversion has to come first.
  if (auto st = orderValidator_->Validate(req); !st) {
    return Failure(c, kList, constants::kCodeValidationFailed, st.error().message());
  }
  // Filled in after validation, so the validator does not see it, but it must be set before the
  // service call. It comes from the context, so the query has no say in it.
  req.organization_id = info.OrganizationID;
  auto res = orderService_->ListOrders(c.Ctx(), req);
  if (!res) return Failure(c, kList, constants::kCodeInternalError, res.error().message());
  Succeed(c, transformer::ListOrdersModelToContract(*res).ToJson(), kList);
}

void OrderHandler::UpdateOrder(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto id = OrderID(c, kUpdate);
  if (!id) return;
  auto body = Body<contract::UpdateOrderRequest>(c, kUpdate);
  if (!body) return;
  auto order =
      orderService_->UpdateOrder(c.Ctx(), *id, transformer::UpdateOrderRequestToModel(*body), info.OrganizationID);
  if (!order) return Failure(c, kUpdate, constants::kCodeInternalError, order.error().message());
  // The answer is built from the order the service returned, not from the request body.
  Succeed(c, transformer::OrderModelToContract(*order).ToJson(), kUpdate);
}

void OrderHandler::SetOrderCustomer(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  // The fixed text replaces the parser's message in the answer and in the log field alike.
  auto id = OrderID(c, kCustomer, "Invalid order ID");
  if (!id) return;
  auto body = Body<contract::SetOrderCustomerRequest>(c, kCustomer);
  if (!body) return;
  // The braces build the service's request in place from the one body field this route uses.
  auto res = orderService_->SetOrderCustomer(c.Ctx(), *id, {body->customer_id}, info.OrganizationID);
  if (!res) return Failure(c, kCustomer, constants::kCodeInternalError, res.error().message());
  // The values are matched by position, so a change in the order of the response's fields must be
  // repeated here.
  contract::SetOrderCustomerResponse out{res->order_id, res->customer_id, res->message};
  Succeed(c, out.ToJson(), kCustomer);
}

// --- payments, split bills, voids and refunds --------------------------------

void OrderHandler::CreatePayment(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto body = Body<contract::CreatePaymentRequest>(c, kPay);
  if (!body) return;
  // Checks the body as it was bound, before conversion, whereas ListOrders and RefundOrder
  // validate the model.
  if (auto st = orderValidator_->Validate(*body); !st) {
    return Failure(c, kPay, constants::kCodeValidationFailed, st.error().message());
  }
  auto payment = orderService_->CreatePayment(c.Ctx(), transformer::CreatePaymentRequestToModel(*body),
                                              info.OrganizationID);
  if (!payment) {
    // A lock or statement time-out (the order held elsewhere) rolled the
    // payment back: 503 says that sending it again is safe.
    const bool timed_out = payment.error().is(ErrorKind::Timeout);
    // Only the code depends on the kind of error. The message is the service's own text in both
    // cases.
    return Failure(c, kPay, timed_out ? constants::kCodeServiceUnavailable : constants::kCodeInternalError,
                   payment.error().message());
  }
  Succeed(c, mappers::PaymentModelToContract(*payment).ToJson(), kPay);
}

void OrderHandler::RefundPayment(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto id = OrderID(c, kRefundPay);
  if (!id) return;
  auto body = Body<contract::RefundPaymentRequest>(c, kRefundPay);
  if (!body) return;
  // Stops a refund that has no user to record before the service is called. It stands after the
  // parsing steps, so a bad id or body is reported first.
  if (info.UserID.is_nil()) return Failure(c, kRefundPay, constants::kCodeUnauthorized, "Invalid User ID in context");
  if (auto st = orderValidator_->Validate(*body); !st) {
    return Failure(c, kRefundPay, constants::kCodeValidationFailed, st.error().message());
  }
  // A missing reason reaches the service as an empty string, so the service cannot tell it from
  // one sent empty.
  auto st = orderService_->RefundPayment(c.Ctx(), *id, body->refund_amount, body->reason.value_or(""), info.UserID,
                                         info.OrganizationID);
  if (!st) return Failure(c, kRefundPay, constants::kCodeInternalError, st.error().message());
  // The service returns a status without data, so the success envelope gets a default-constructed
  // Json.
  Succeed(c, contract::Json(), kRefundPay);
}

void OrderHandler::SplitBill(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto body = Body<contract::SplitBillRequest>(c, kSplit);
  if (!body) return;
  if (auto st = orderValidator_->Validate(*body); !st) {
    return Failure(c, kSplit, constants::kCodeValidationFailed, st.error().message());
  }
  // Has to happen before the conversion on the next line: the service takes no separate
  // organization argument here, so the model must carry it. An organization sent in the body is
  // overwritten.
  body->organization_id = info.OrganizationID;
  auto res = orderService_->SplitBill(c.Ctx(), transformer::SplitBillRequestToModel(*body));
  if (!res) return Failure(c, kSplit, constants::kCodeInternalError, res.error().message());
  Succeed(c, transformer::SplitBillModelToContract(*res).ToJson(), kSplit);
}

void OrderHandler::VoidOrder(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  // This route reads no path id, so the order to void has to be named in the body.
  auto body = Body<contract::VoidOrderRequest>(c, kVoid);
  if (!body) return;
  if (auto st = orderValidator_->Validate(*body); !st) {
    return Failure(c, kVoid, constants::kCodeValidationFailed, st.error().message());
  }
  auto st = orderService_->VoidOrder(c.Ctx(), transformer::VoidOrderRequestToModel(*body), info.UserID,
                                     info.OrganizationID);
  if (!st) return Failure(c, kVoid, constants::kCodeInternalError, st.error().message());
  Succeed(c, contract::Json{{"message", "Order voided successfully"}}, kVoid);
}

void OrderHandler::RefundOrder(router::Context& c) const {
  const auto info = appcontext::FromGinContext(c.Ctx());
  auto id = OrderID(c, kRefund);
  if (!id) return;
  auto body = Body<contract::RefundOrderRequest>(c, kRefund);
  if (!body) return;
  // Converted before validation because the validator takes the model. The same req then goes to
  // the service, so what was checked is what is used.
  auto req = transformer::RefundOrderRequestToModel(*body);
  if (auto st = orderValidator_->Validate(req); !st) {
    return Failure(c, kRefund, constants::kCodeValidationFailed, st.error().message());
  }
  auto st = orderService_->RefundOrder(c.Ctx(), *id, req, info.UserID, info.OrganizationID);
  if (!st) return Failure(c, kRefund, constants::kCodeInternalError, st.error().message());
  Succeed(c, contract::Json(), kRefund);
}

}  // namespace pos::handler
