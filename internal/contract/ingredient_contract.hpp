#pragma once
// HTTP bodies of the ingredient routes. Absent members take their type's empty
// value: the update replaces every field with what the body holds.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/contract/unit_contract.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateIngredientRequest {
  boost::uuids::uuid organization_id{};  // replaced by the caller's organization
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  boost::uuids::uuid unit_id{};
  double cost = 0;
  double stock = 0;
  bool is_semi_finished = false;
  bool is_active = false;
  db::JsonMap metadata;  // value null when not given

  static const router::JsonRecord<CreateIngredientRequest>& JsonFields();
};

struct UpdateIngredientRequest {
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  boost::uuids::uuid unit_id{};
  double cost = 0;
  double stock = 0;
  bool is_semi_finished = false;
  bool is_active = false;
  db::JsonMap metadata;

  static const router::JsonRecord<UpdateIngredientRequest>& JsonFields();
};

// One ingredient with its unit; unit is left out when its row does not exist.
struct IngredientResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  boost::uuids::uuid unit_id{};
  double cost = 0;
  double stock = 0;
  bool is_semi_finished = false;
  bool is_active = false;
  db::JsonMap metadata;  // null when the column holds JSON null
  Time created_at{};
  Time updated_at{};
  std::optional<UnitResponse> unit;

  Json ToJson() const;
};

}  // namespace pos::contract
