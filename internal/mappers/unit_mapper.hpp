#pragma once
// Unit rows to their answer.
#include "internal/contract/unit_contract.hpp"
#include "internal/entities/unit_entity.hpp"

namespace pos::mappers {

contract::UnitResponse UnitEntityToResponse(const entities::Unit& unit);

}  // namespace pos::mappers
