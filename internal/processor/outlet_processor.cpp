/*
 * Reads, lists and updates outlets on behalf of one organization. Calls on a single outlet pass
 * through ownOutlet, which ties the outlet to the organization before anything is returned or
 * written, while the list hands the organization id to the repository query. An update writes the
 * given columns and answers with the row read afterwards.
 */
#include "internal/processor/outlet_processor.hpp"

#include <limits>

#include "internal/util/paging.hpp"
#include "internal/mappers/outlet_mapper.hpp"

namespace pos::processor {
namespace {

using util::PageOffset;

}  // namespace

std::shared_ptr<OutletProcessorImpl> NewOutletProcessorImpl(
    std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<OutletProcessorImpl>(std::move(outlets));
}

// A failed lookup is wrapped in "outlet not found", while an outlet of another organization gets a
// message of its own, so the two cases give different errors.
Result<entities::Outlet> OutletProcessorImpl::ownOutlet(const Context& ctx, const UUID& organization_id,
                                                        const UUID& outlet_id) const {
  auto outlet = outletRepo_->GetByID(ctx, outlet_id);
  if (!outlet) return Fail(outlet.error().Wrap("outlet not found"));
  if (outlet->OrganizationID != organization_id) return Fail("outlet does not belong to the organization");
  return outlet;
}

Result<models::OutletResponse> OutletProcessorImpl::GetOutletByID(const Context& ctx, const UUID& organization_id,
                                                                  const UUID& outlet_id) const {
  auto outlet = ownOutlet(ctx, organization_id, outlet_id);
  if (!outlet) return Fail(outlet.error());
  return mappers::OutletEntityToResponse(*outlet);
}

Result<OutletList> OutletProcessorImpl::ListOutletsByOrganization(const Context& ctx, const UUID& organization_id,
                                                                  std::int64_t page, std::int64_t limit) const {
  // The organization id is part of the query, so the rows are not checked one by one here.
  auto rows = outletRepo_->GetByOrganizationIDWithPagination(ctx, organization_id, limit, PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to get outlets"));
  OutletList out;
  out.total = rows->total;
  out.outlets.reserve(rows->rows.size());
  for (const auto& o : rows->rows) out.outlets.push_back(mappers::OutletEntityToResponse(o));
  return out;
}

Result<models::OutletResponse> OutletProcessorImpl::UpdateOutlet(const Context& ctx, const UUID& outlet_id,
                                                                 const models::UpdateOutletRequest& req) const {
  // The organization comes from req, not from a parameter as in the other methods, so the caller
  // has to fill that member with the organization it acts for.
  auto outlet = ownOutlet(ctx, req.organization_id, outlet_id);
  if (!outlet) return Fail(outlet.error());

  // Only the members given are written (the phone number has no column).
  db::Filters sets;
  if (req.name) sets.emplace_back("name", db::ToParam(*req.name));
  if (req.address) sets.emplace_back("address", db::ToParam(*req.address));
  // These tests ask whether a member is given, not what it holds, so a tax rate of 0 or an
  // is_active of false is written like any other value.
  if (req.tax_rate) sets.emplace_back("tax_rate", db::ToParam(*req.tax_rate));
  if (req.is_active) sets.emplace_back("is_active", db::ToParam(*req.is_active));
  if (auto st = outletRepo_->UpdateColumns(ctx, outlet_id, sets); !st) {
    return Fail(st.error().Wrap("failed to update outlet"));
  }
  // The entity fetched above predates the write, so the answer needs a fresh read.
  auto saved = outletRepo_->GetByID(ctx, outlet_id);
  if (!saved) return Fail(saved.error().Wrap("failed to update outlet"));
  return mappers::OutletEntityToResponse(*saved);
}

}  // namespace pos::processor
