#pragma once
// Category conversions between rows, internal records and HTTP bodies.
#include "internal/contract/category_contract.hpp"
#include "internal/entities/category_entity.hpp"
#include "internal/models/category_model.hpp"

namespace pos::mappers {

models::CategoryResponse CategoryEntityToResponse(const entities::Category& category);

// Every category answers business type "restaurant" and an empty metadata
// object, whatever its row holds.
contract::CategoryResponse CategoryModelResponseToResponse(const models::CategoryResponse& category);

}  // namespace pos::mappers
