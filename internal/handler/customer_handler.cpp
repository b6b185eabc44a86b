/*
 * Serves the customer routes in a fixed sequence of binding, validating, calling the service and
 * replying. Body and Passed send and log their own refusals, so a route that sees either fail
 * simply returns. Reply ends each route that reached the service, turning a failure into the
 * common error body and a success into JSON through a converter the route supplies. Each service
 * call is also given the organization taken from the request context.
 */
#include "internal/handler/customer_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"

namespace pos::handler {
namespace {

// These names appear both in log lines and as the operation handed to the response helpers.
constexpr std::string_view kCreate = "CustomerHandler::CreateCustomer";
constexpr std::string_view kList = "CustomerHandler::ListCustomers";
constexpr std::string_view kGet = "CustomerHandler::GetCustomer";
constexpr std::string_view kUpdate = "CustomerHandler::UpdateCustomer";
constexpr std::string_view kDelete = "CustomerHandler::DeleteCustomer";
constexpr std::string_view kSetDefault = "CustomerHandler::SetDefaultCustomer";
constexpr std::string_view kGetDefault = "CustomerHandler::GetDefaultCustomer";

// The body bound into T, or the "303" refusal (logged) and nothing.
template <class T>
std::optional<T> Body(router::Context& c, std::string_view op) {
  auto req = router::BindJSON<T>(c);
  if (!req) {
    RefuseLogged(c, constants::kCodeMissingValue, req.error().message(), op, "request binding failed", req.error());
    return std::nullopt;
  }
  // Moves the value out of the bound result, which is not used again, so the body's texts are not
  // copied.
  return std::move(*req);
}

// A validator failure becomes its own code (logged); true when the request passed.
bool Passed(router::Context& c, std::string_view op, const std::optional<validator::CodedFailure>& f) {
  if (!f) return true;
  // The failure is a code and a message, not an Error, so one is built from the message for the
  // log.
  RefuseLogged(c, f->code, f->message, op, "request validation failed", Error(f->message));
  return false;
}

// A service failure is "900" from "customer_service"; success answers data.
template <class R, class ToJson>
void Reply(router::Context& c, const R& result, std::string_view op, std::string_view failure_line, ToJson to_json) {
  // The log line carries the operation and the route's failure text, while the client receives the
  // service's own message.
  if (!result) {
    logger::FromContext(c.Ctx()).WithError(result.error()).Error(std::string(op) + " -> " + std::string(failure_line));
    util::HandleResponse(c,
                         contract::BuildErrorResponse(std::string(constants::kCodeInternal), "customer_service",
                                                      result.error().message()),
                         op);
    return;
  }
  // The converter receives the whole result, not the value inside it. It runs only after the check
  // above, which is why converters may dereference without testing.
  Succeed(c, to_json(result), op);
}

// Shared by the routes that answer a single customer; the list and delete routes pass their own
// converters because their results have other types.
auto CustomerJson = [](const Result<contract::CustomerResponse>& r) { return r->ToJson(); };

// Empty once the refusal has been answered, so callers return without replying.
std::optional<util::UUID> CustomerID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid customer ID");
}

// Read from the request context, so an organization named in a body or query has no influence on
// it.
util::UUID OrganizationOf(router::Context& c) { return appcontext::FromGinContext(c.Ctx()).OrganizationID; }

}  // namespace

std::shared_ptr<CustomerHandler> NewCustomerHandler(std::shared_ptr<const service::CustomerService> service,
                                                    std::shared_ptr<const validator::CustomerValidator> validator) {
  return std::make_shared<CustomerHandler>(std::move(service), std::move(validator));
}

void CustomerHandler::CreateCustomer(router::Context& c) const {
  auto req = Body<contract::CreateCustomerRequest>(c, kCreate);
  // The order within the condition matters: when binding failed, the short-circuit keeps the empty
  // request from being dereferenced and a second refusal from being sent.
  if (!req || !Passed(c, kCreate, customerValidator_->ValidateCreateCustomerRequest(*req))) return;
  auto res = customerService_->CreateCustomer(c.Ctx(), *req, OrganizationOf(c));
  if (res) {
    logger::FromContext(c.Ctx()).Info(std::string(kCreate) + " -> Successfully created customer = " + res->ToJson().dump());
  }
  Reply(c, res, kCreate, "Failed to create customer from service", CustomerJson);
}

void CustomerHandler::ListCustomers(router::Context& c) const {
  // Passes the customer validation code, so an unacceptable query text is reported under the same
  // code family as this route's other checks.
  if (RefusedQueryText(c, kList, validator::kCustomerValidationError)) return;
  contract::ListCustomersRequest req;
  const auto paging = ReadPaging(c);
  req.page = paging.page;
  req.limit = paging.limit;
  // An absent search becomes an empty text, whereas sort_by and sort_order below stay optional, so
  // the validator and service can tell absent from given.
  req.search = router::QueryText(c, "search").value_or("");
  req.is_active = router::QueryBool(c, "is_active");
  req.is_default = router::QueryBool(c, "is_default");
  req.sort_by = router::QueryText(c, "sort_by");
  req.sort_order = router::QueryText(c, "sort_order");
  if (!Passed(c, kList, customerValidator_->ValidateListCustomersRequest(req))) return;
  // A generic lambda is used because the list result is not the single-customer type that
  // CustomerJson accepts.
  Reply(c, customerService_->ListCustomers(c.Ctx(), req, OrganizationOf(c)), kList,
        "Failed to list customers from service", [](const auto& r) { return r->ToJson(); });
}

void CustomerHandler::GetCustomer(router::Context& c) const {
  auto id = CustomerID(c, kGet);
  if (!id) return;
  Reply(c, customerService_->GetCustomer(c.Ctx(), *id, OrganizationOf(c)), kGet, "Failed to get customer from service",
        CustomerJson);
}

void CustomerHandler::UpdateCustomer(router::Context& c) const {
  auto id = CustomerID(c, kUpdate);
  // A bad id ends the request before the body is read, so only one refusal is sent.
  if (!id) return;
  auto req = Body<contract::UpdateCustomerRequest>(c, kUpdate);
  if (!req || !Passed(c, kUpdate, customerValidator_->ValidateUpdateCustomerRequest(*req))) return;
  Reply(c, customerService_->UpdateCustomer(c.Ctx(), *id, *req, OrganizationOf(c)), kUpdate,
        "Failed to update customer from service", CustomerJson);
}

void CustomerHandler::DeleteCustomer(router::Context& c) const {
  auto id = CustomerID(c, kDelete);
  if (!id) return;
  // Deletion yields a bare status with nothing to convert, so the converter ignores its argument
  // and supplies a fixed message.
  Reply(c, customerService_->DeleteCustomer(c.Ctx(), *id, OrganizationOf(c)), kDelete,
        "Failed to delete customer from service",
        [](const Status&) { return contract::Json{{"message", "Customer deleted successfully"}}; });
}

void CustomerHandler::SetDefaultCustomer(router::Context& c) const {
  // The customer to mark comes from the body, not from the path as in the get, update and delete
  // routes.
  auto req = Body<contract::SetDefaultCustomerRequest>(c, kSetDefault);
  if (!req || !Passed(c, kSetDefault, customerValidator_->ValidateSetDefaultCustomerRequest(*req))) return;
  Reply(c, customerService_->SetDefaultCustomer(c.Ctx(), *req, OrganizationOf(c)), kSetDefault,
        "Failed to set default customer from service", CustomerJson);
}

void CustomerHandler::GetDefaultCustomer(router::Context& c) const {
  // There is no client input to bind or validate here, so the only failure left to answer is the
  // service's.
  Reply(c, customerService_->GetDefaultCustomer(c.Ctx(), OrganizationOf(c)), kGetDefault,
        "Failed to get default customer from service", CustomerJson);
}

}  // namespace pos::handler
