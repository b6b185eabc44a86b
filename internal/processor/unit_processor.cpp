/*
 * Creates, reads, lists, updates and deletes units, translating between request contracts, entity
 * rows and responses. CheckOwnOutlet runs before a create or update is written, so a unit linked
 * to an outlet passes the ownership check first, while a unit without an outlet skips it. Creating
 * and listing take the organization as an argument or from the request; the methods that work by
 * unit id read it from the context and hand it to the repository along with the id. Failures from
 * the repositories are returned as they came, with no added wording.
 */
#include "internal/processor/unit_processor.hpp"

#include "internal/mappers/unit_mapper.hpp"
#include "internal/processor/processor_util.hpp"
#include "internal/util/paging.hpp"
#include "internal/util/uuid.hpp"

namespace pos::processor {

std::shared_ptr<UnitProcessorImpl> NewUnitProcessorImpl(std::shared_ptr<const repository::UnitRepository> units,
                                                        std::shared_ptr<const repository::OutletRepository> outlets) {
  return std::make_shared<UnitProcessorImpl>(std::move(units), std::move(outlets));
}

// Succeeds at once when no outlet is named, without touching the repository. Otherwise the outlet
// is loaded and passed through OwnedBy with the organization, and only the failure is kept; the
// outlet row itself is dropped, since callers need just the yes or no.
Status CheckOwnOutlet(const repository::OutletRepository& outlets, const Context& ctx, const UUID& org_id,
                      const std::optional<UUID>& outlet_id) {
  if (!outlet_id) return Ok();
  if (auto outlet = OwnedBy(outlets.GetByID(ctx, *outlet_id), org_id, "outlet not found"); !outlet) {
    return Fail(outlet.error());
  }
  return Ok();
}

Result<contract::UnitResponse> UnitProcessorImpl::CreateUnit(const Context& ctx,
                                                             const contract::CreateUnitRequest& req) const {
  if (auto st = CheckOwnOutlet(*outletRepo_, ctx, req.organization_id, req.outlet_id); !st) return Fail(st.error());
  entities::Unit unit;
  // The id is made here and not by the database, so the response can be built from this same
  // entity after the insert, with no second read in this method.
  unit.ID = util::NewUUID();
  unit.OrganizationID = req.organization_id;
  unit.OutletID = req.outlet_id;
  unit.Name = req.name;
  unit.Abbreviation = req.abbreviation;
  unit.IsActive = req.is_active;  // false is stored as the column default, true
  unit.CreatedAt = unit.UpdatedAt = Now();
  if (auto st = unitRepo_->Create(ctx, unit); !st) return Fail(st.error());
  return mappers::UnitEntityToResponse(unit);
}

Result<contract::UnitResponse> UnitProcessorImpl::GetUnitByID(const Context& ctx, const UUID& id) const {
  auto unit = unitRepo_->GetByID(ctx, id, appcontext::FromGinContext(ctx).OrganizationID);
  if (!unit) return Fail(unit.error());
  return mappers::UnitEntityToResponse(*unit);
}

Result<contract::PaginatedResponse> UnitProcessorImpl::ListUnits(const Context& ctx, const UUID& org_id,
                                                                 const std::optional<UUID>& outlet_id,
                                                                 std::int64_t page, std::int64_t limit,
                                                                 const std::string& search) const {
  // Page and limit go to the repository as given and are repeated in the answer; nothing here
  // fills in defaults or clamps them, so callers must pass usable values.
  auto rows = unitRepo_->GetAll(ctx, org_id, outlet_id, page, limit, search);
  if (!rows) return Fail(rows.error());
  contract::PaginatedResponse out;
  for (const auto& u : rows->rows) out.data.push_back(mappers::UnitEntityToResponse(u).ToJson());
  out.pagination = {page, limit, rows->total, util::TotalPages(rows->total, limit)};
  return out;
}

// Every field the body carries replaces the stored one, absent ones included.
Result<contract::UnitResponse> UnitProcessorImpl::UpdateUnit(const Context& ctx, const UUID& id,
                                                             const contract::UpdateUnitRequest& req) const {
  const UUID org = appcontext::FromGinContext(ctx).OrganizationID;
  auto unit = unitRepo_->GetByID(ctx, id, org);
  if (!unit) return Fail(unit.error());
  // The unit is loaded first, so an unknown unit is reported before any problem with the outlet.
  // The outlet is checked against the organization the unit was looked up with.
  if (auto st = CheckOwnOutlet(*outletRepo_, ctx, org, req.outlet_id); !st) return Fail(st.error());
  unit->OutletID = req.outlet_id;
  unit->Name = req.name;
  unit->Abbreviation = req.abbreviation;
  unit->IsActive = req.is_active;
  unit->UpdatedAt = std::chrono::floor<std::chrono::microseconds>(Now());  // as the column keeps it
  if (auto st = unitRepo_->Update(ctx, *unit); !st) return Fail(st.error());
  return mappers::UnitEntityToResponse(*unit);
}

Status UnitProcessorImpl::DeleteUnit(const Context& ctx, const UUID& id) const {
  return unitRepo_->Delete(ctx, id, appcontext::FromGinContext(ctx).OrganizationID);
}

}  // namespace pos::processor
