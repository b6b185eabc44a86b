#pragma once
// Outlet conversions between rows, internal records and HTTP bodies.
#include "internal/contract/outlet_contract.hpp"
#include "internal/entities/outlet_entity.hpp"
#include "internal/models/outlet_model.hpp"

namespace pos::mappers {

models::OutletResponse OutletEntityToResponse(const entities::Outlet& outlet);

// The outlet routes' shape: outlets store neither a phone number nor a business
// type, so every outlet answers null and "restaurant".
contract::OutletResponse OutletModelResponseToResponse(const models::OutletResponse& outlet);

models::UpdateOutletRequest UpdateOutletRequestToModel(const contract::UpdateOutletRequest& req);

}  // namespace pos::mappers
