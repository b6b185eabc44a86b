#pragma once
// An ingredient of an organization, counted in one unit.
#include "internal/entities/unit_entity.hpp"

namespace pos::entities {

struct Ingredient {
  UUID ID{};
  UUID OrganizationID{};
  std::optional<UUID> OutletID;
  std::string Name;
  UUID UnitID{};
  double Cost = 0;   // of one unit
  double Stock = 0;  // in the ingredient's unit
  bool IsSemiFinished = false;
  bool IsActive = false;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  // Loaded by id alone where an operation says so: a deleted unit still shows.
  std::optional<entities::Unit> Unit;

  static std::string_view TableName() { return "ingredients"; }
  static const db::Table<Ingredient>& Table();
};

}  // namespace pos::entities
