/*
 * Creates, changes, deletes, reads and lists organizations. A method gathers its id, body or
 * query, lets the validator check bodies and list requests, and passes the service's response to
 * Answer, which logs a failure before sending it. The step that finds a fault writes the refusal,
 * and the method must then return. CreateOrganization also gives the service the caller's context
 * info, and it treats binding errors differently from UpdateOrganization because of what its body
 * may hold.
 */
#include "internal/handler/organization_handler.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/handler/handler_util.hpp"
#include "internal/handler/paging_query.hpp"
#include "internal/logger/logger.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/response.hpp"
#include "internal/util/uuid.hpp"

namespace pos::handler {
namespace {

constexpr std::string_view kCreate = "OrganizationHandler::CreateOrganization";
constexpr std::string_view kUpdate = "OrganizationHandler::UpdateOrganization";
constexpr std::string_view kDelete = "OrganizationHandler::DeleteOrganization";
constexpr std::string_view kGet = "OrganizationHandler::GetOrganization";
constexpr std::string_view kList = "OrganizationHandler::ListOrganizations";

// Gives the routes that work on one organization the same refusal text. An empty result means the
// answer is already written.
std::optional<util::UUID> OrganizationID(router::Context& c, std::string_view op) {
  return PathID(c, op, "Invalid organization ID");
}

}  // namespace

std::shared_ptr<OrganizationHandler> NewOrganizationHandler(
    std::shared_ptr<const service::OrganizationService> service,
    std::shared_ptr<const validator::OrganizationValidator> validator) {
  // Both pointers are used without a test in the methods, so neither may be null.
  return std::make_shared<OrganizationHandler>(std::move(service), std::move(validator));
}

void OrganizationHandler::CreateOrganization(router::Context& c) const {
  auto req = router::BindJSON<contract::CreateOrganizationRequest>(c);
  if (!req) {
    // The failure text may quote the body (a password among it): it goes to the
    // caller only, not to the log.
    logger::FromContext(c.Ctx()).Error(std::string(kCreate) + " -> request binding failed");
    // Refuse and not RefuseLogged, because the latter attaches the error to the log entry.
    Refuse(c, constants::kCodeMissingValue, req.error().message(), kCreate);
    return;
  }
  if (auto f = organizationValidator_->ValidateCreateOrganizationRequest(&*req)) {
    Refuse(c, f->code, f->message, kCreate);
    return;
  }
  // Read only after the body has passed, since the refusals above do not need it. The service gets
  // it as an argument of its own beside the request context.
  const auto info = appcontext::FromGinContext(c.Ctx());
  Answer(c, organizationService_->CreateOrganization(c.Ctx(), info, *req), kCreate,
         "Failed to create organization from service");
}

void OrganizationHandler::UpdateOrganization(router::Context& c) const {
  auto id = OrganizationID(c, kUpdate);
  if (!id) return;
  auto req = router::BindJSON<contract::UpdateOrganizationRequest>(c);
  if (!req) {
    // The reverse of CreateOrganization: the caller gets a fixed text, and the binding error goes
    // to the log.
    return RefuseLogged(c, constants::kCodeMissingValue, "Invalid request body", kUpdate, "request binding failed",
                        req.error());
  }
  // Validation needs only the body, so the id has been checked for its form but not yet looked up
  // when a fault is answered here.
  if (auto f = organizationValidator_->ValidateUpdateOrganizationRequest(&*req)) {
    Refuse(c, f->code, f->message, kUpdate);
    return;
  }
  Answer(c, organizationService_->UpdateOrganization(c.Ctx(), *id, *req), kUpdate,
         "Failed to update organization from service");
}

void OrganizationHandler::DeleteOrganization(router::Context& c) const {
  auto id = OrganizationID(c, kDelete);
  if (!id) return;
  Answer(c, organizationService_->DeleteOrganization(c.Ctx(), *id), kDelete,
         "Failed to delete organization from service");
}

void OrganizationHandler::GetOrganization(router::Context& c) const {
  auto id = OrganizationID(c, kGet);
  if (!id) return;
  Answer(c, organizationService_->GetOrganizationByID(c.Ctx(), *id), kGet, "Failed to get organization from service");
}

void OrganizationHandler::ListOrganizations(router::Context& c) const {
  // Comes before the reads below, so text that is not UTF-8 is refused instead of reaching the
  // search or plan filter.
  if (RefusedQueryText(c, kList)) return;
  contract::ListOrganizationsRequest req;
  // A missing page gives 1 and a missing limit 10. No error comes back to be tested, unlike
  // QueryInt in ListOrders, so paging refusals can come only from the validator.
  req.page = router::QueryIntOr(c, "page", 1);
  req.limit = router::QueryIntOr(c, "limit", 10);
  // Stays an empty optional when the key is absent, as plan_type does, so the service can tell a
  // missing filter from a given one.
  req.search = router::QueryText(c, "search");
  req.plan_type = router::QueryText(c, "plan_type");
  if (auto f = organizationValidator_->ValidateListOrganizationsRequest(&req)) {
    // The log line names only the step that failed. The validator's message goes to the caller.
    logger::FromContext(c.Ctx()).Error(std::string(kList) + " -> request validation failed");
    Refuse(c, f->code, f->message, kList);
    return;
  }
  Answer(c, organizationService_->ListOrganizations(c.Ctx(), req), kList, "Failed to list organizations from service");
}

}  // namespace pos::handler
