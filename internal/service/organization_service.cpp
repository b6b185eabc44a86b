/*
 * Turns organization requests into processor calls and wraps the outcome in a contract::Response.
 * Methods follow one path: the request is mapped to a model where there is one, the processor does
 * the work, an error leaves early through ServiceFailure, and a success is mapped back and
 * serialised to JSON. The mappers are the boundary between contract types and models, so a new
 * field has to pass through them in both directions. The methods are const and work only through
 * the shared processor pointer.
 */
#include "internal/service/organization_service.hpp"

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/organization_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// Gives each processor error the same internal code and source name, so callers can tell failures
// apart only by the message text.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "organization_service", err.message());
}

}  // namespace

std::shared_ptr<OrganizationServiceImpl> NewOrganizationService(
    std::shared_ptr<const processor::OrganizationProcessor> processor) {
  return std::make_shared<OrganizationServiceImpl>(std::move(processor));
}

contract::Response OrganizationServiceImpl::CreateOrganization(const Context& ctx,
                                                               const appcontext::ContextInfo& /*info*/,
                                                               const contract::CreateOrganizationRequest& req) const {
  auto created = organizationProcessor_->CreateOrganization(ctx, mappers::CreateOrganizationRequestToModel(req));
  if (!created) return ServiceFailure(created.error());
  return contract::BuildSuccessResponse(mappers::CreateOrganizationResponseToContract(*created).ToJson());
}

contract::Response OrganizationServiceImpl::DeleteOrganization(const Context& ctx, const UUID& id) const {
  // The status lives only inside the if, because a successful delete carries no model to map and
  // the reply is a fixed message.
  if (auto st = organizationProcessor_->DeleteOrganization(ctx, id); !st) return ServiceFailure(st.error());
  return contract::BuildSuccessResponse(contract::Json{{"message", "Organization deleted successfully"}});
}

contract::Response OrganizationServiceImpl::GetOrganizationByID(const Context& ctx, const UUID& id) const {
  auto org = organizationProcessor_->GetOrganizationByID(ctx, id);
  if (!org) return ServiceFailure(org.error());
  return contract::BuildSuccessResponse(mappers::OrganizationModelResponseToResponse(*org).ToJson());
}

contract::Response OrganizationServiceImpl::ListOrganizations(const Context& ctx,
                                                              const contract::ListOrganizationsRequest& req) const {
  // Fixed column names; search matches the name exactly.
  db::Filters filters;
  // A filter is added only when its field is set; with neither set, the processor receives an
  // empty filter list.
  if (req.plan_type) filters.emplace_back("plan_type", db::ToParam(*req.plan_type));
  if (req.search) filters.emplace_back("name", db::ToParam(*req.search));
  // Page and limit are used as received, so the query, the echoed values and the page count rest
  // on the same numbers.
  auto list = organizationProcessor_->ListOrganizations(ctx, filters, req.page, req.limit);
  if (!list) return ServiceFailure(list.error());

  contract::ListOrganizationsResponse out;
  out.organizations.reserve(list->organizations.size());
  for (const auto& o : list->organizations) {
    out.organizations.push_back(mappers::OrganizationModelResponseToResponse(o));
  }
  // The count comes from the processor's total rather than the number of rows on this page, since
  // total_pages is worked out from it.
  out.total_count = list->total;
  out.page = req.page;
  out.limit = req.limit;
  out.total_pages = util::TotalPages(list->total, req.limit);
  return contract::BuildSuccessResponse(out.ToJson());
}

contract::Response OrganizationServiceImpl::UpdateOrganization(const Context& ctx, const UUID& id,
                                                               const contract::UpdateOrganizationRequest& req) const {
  auto org = organizationProcessor_->UpdateOrganization(ctx, id, mappers::UpdateOrganizationRequestToModel(req));
  if (!org) return ServiceFailure(org.error());
  return contract::BuildSuccessResponse(mappers::OrganizationModelResponseToResponse(*org).ToJson());
}

}  // namespace pos::service
