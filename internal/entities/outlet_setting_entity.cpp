#include "internal/entities/outlet_setting_entity.hpp"

#include "internal/db/table.hpp"

namespace pos::entities {

const db::Table<OutletSetting>& OutletSetting::Table() {
  using S = OutletSetting;
  // Value is plain text for every key, so a reader converts it where needed.
  static const db::Table<S> t{
      "outlet_settings",
      {
          db::Col("id", &S::ID, db::Expression()),
          db::Col("outlet_id", &S::OutletID),
          db::Col("key", &S::Key),
          db::Col("value", &S::Value),
          db::CreatedAt("created_at", &S::CreatedAt),
          db::UpdatedAt("updated_at", &S::UpdatedAt),
      },
      BeforeCreate<S>,
  };
  return t;
}

}  // namespace pos::entities
