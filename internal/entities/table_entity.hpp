#pragma once
// A dining table of an outlet and the order that occupies it.
#include "internal/entities/entity_common.hpp"

namespace pos::entities {

// TableStatus values; only available and occupied are set by the system itself.
inline constexpr std::string_view kTableAvailable = "available";
inline constexpr std::string_view kTableOccupied = "occupied";
inline constexpr std::string_view kTableReserved = "reserved";
inline constexpr std::string_view kTableCleaning = "cleaning";
inline constexpr std::string_view kTableMaintenance = "maintenance";
bool IsTableStatus(std::string_view s);

struct Table {
  UUID ID{};
  UUID OrganizationID{};
  UUID OutletID{};
  std::string TableName;
  std::optional<Time> StartTime;
  std::string Status;
  std::optional<UUID> OrderID;
  double PaymentAmount = 0;
  double PositionX = 0;
  double PositionY = 0;
  int Capacity = 0;
  bool IsActive = true;
  entities::Metadata Metadata;
  Time CreatedAt{};
  Time UpdatedAt{};

  static std::string_view GetTableName() { return "tables"; }
  static const db::Table<entities::Table>& Columns();

  bool IsAvailable() const { return Status == kTableAvailable; }
  bool IsOccupied() const { return Status == kTableOccupied; }
  bool CanBeOccupied() const { return Status == kTableAvailable || Status == kTableCleaning; }
};

}  // namespace pos::entities
