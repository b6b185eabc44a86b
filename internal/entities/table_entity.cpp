/*
 * Maps the dining table entity to the columns of "tables" and tells which status texts are known,
 * the column list being built once and shared by later callers.
 */
#include "internal/entities/table_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

// The match is exact and case-sensitive, so "Available" and an empty text are both refused.
bool IsTableStatus(std::string_view s) {
  return s == kTableAvailable || s == kTableOccupied || s == kTableReserved || s == kTableCleaning ||
         s == kTableMaintenance;
}

// Inside the struct the name Table means the type itself, so the mapping is reached through
// Columns() here, where Unit and User offer Table().
const db::Table<entities::Table>& Table::Columns() {
  using T = entities::Table;
  // A local static is built on the first call, once even when threads race for it, so the returned
  // reference stays valid.
  static const db::Table<T> t{
      "tables",
      {
          db::Col("id", &T::ID, db::Expression()),
          db::Col("organization_id", &T::OrganizationID),
          db::Col("outlet_id", &T::OutletID),
          db::Col("table_name", &T::TableName),
          db::Col("start_time", &T::StartTime),
          db::Col("status", &T::Status, db::Literal("available")),
          db::Col("order_id", &T::OrderID),
          db::Col("payment_amount", &T::PaymentAmount, db::Literal("0.00")),
          db::Col("position_x", &T::PositionX, db::Literal("0.00")),
          db::Col("position_y", &T::PositionY, db::Literal("0.00")),
          db::Col("capacity", &T::Capacity, db::Literal("4")),
          db::Col("is_active", &T::IsActive, db::Literal("true")),
          db::Col("metadata", &T::Metadata),
          db::CreatedAt("created_at", &T::CreatedAt),
          db::UpdatedAt("updated_at", &T::UpdatedAt),
      },
      BeforeCreate<T>,
  };
  return t;
}

}  // namespace pos::entities
