/*
 * Serves outlet lookups, listings and updates by calling the processor and converting its models
 * to contract responses in JSON. Errors take a shared exit through ServiceFailure, before any
 * result is dereferenced. Listing differs from the other two in that it normalises the paging
 * values first and then works with the normalised ones only.
 */
#include "internal/service/outlet_service.hpp"

#include <algorithm>

#include "internal/constants/error_codes.hpp"
#include "internal/mappers/outlet_mapper.hpp"
#include "internal/util/paging.hpp"

namespace pos::service {
namespace {

// The code is the same for each kind of processor error; the "outlet_service" source and the
// message are what identify the failure.
contract::Response ServiceFailure(const Error& err) {
  return contract::BuildErrorResponse(std::string(constants::kCodeInternal), "outlet_service", err.message());
}

}  // namespace

std::shared_ptr<OutletServiceImpl> NewOutletService(std::shared_ptr<const processor::OutletProcessor> processor) {
  return std::make_shared<OutletServiceImpl>(std::move(processor));
}

contract::Response OutletServiceImpl::GetOutletByID(const Context& ctx, const UUID& organization_id,
                                                    const UUID& outlet_id) const {
  auto outlet = outletProcessor_->GetOutletByID(ctx, organization_id, outlet_id);
  if (!outlet) return ServiceFailure(outlet.error());
  return contract::BuildSuccessResponse(mappers::OutletModelResponseToResponse(*outlet).ToJson());
}

contract::Response OutletServiceImpl::ListOutlets(const Context& ctx, const contract::ListOutletsRequest& req) const {
  // From here on the raw req.page and req.limit must not be used: the query, the echoed paging and
  // the page count all need the clamped pair, or the client would be told about a different page
  // from the one fetched.
  const auto paging = util::ClampPaging(req.page, req.limit);
  const std::int64_t page = paging.page;
  const std::int64_t limit = paging.limit;
  auto list = outletProcessor_->ListOutletsByOrganization(ctx, req.organization_id, page, limit);
  if (!list) return ServiceFailure(list.error());

  contract::ListOutletsResponse out;
  out.outlets.reserve(list->outlets.size());
  for (const auto& o : list->outlets) out.outlets.push_back(mappers::OutletModelResponseToResponse(o));
  out.total_count = list->total;
  out.page = page;
  out.limit = limit;
  // No rows still count as one page.
  out.total_pages = std::max<std::int64_t>(1, util::TotalPages(list->total, limit));
  return contract::BuildSuccessResponse(out.ToJson());
}

contract::Response OutletServiceImpl::UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                                   const contract::UpdateOutletRequest& req) const {
  // The reply is built from the outlet the processor returns, not from the request.
  auto outlet = outletProcessor_->UpdateOutlet(ctx, outlet_id, mappers::UpdateOutletRequestToModel(req));
  if (!outlet) return ServiceFailure(outlet.error());
  return contract::BuildSuccessResponse(mappers::OutletModelResponseToResponse(*outlet).ToJson());
}

}  // namespace pos::service
