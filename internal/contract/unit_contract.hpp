#pragma once
// HTTP bodies of the unit routes. Absent members take their type's empty value:
// the update replaces every field with what the body holds.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>

#include "internal/contract/response.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

struct CreateUnitRequest {
  boost::uuids::uuid organization_id{};  // replaced by the caller's organization
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  std::optional<std::string> abbreviation;
  bool is_active = false;

  static const router::JsonRecord<CreateUnitRequest>& JsonFields();
};

struct UpdateUnitRequest {
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  std::optional<std::string> abbreviation;
  bool is_active = false;

  static const router::JsonRecord<UpdateUnitRequest>& JsonFields();
};

// One unit as answered; deleted_at is left out while null.
struct UnitResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::optional<boost::uuids::uuid> outlet_id;
  std::string name;
  std::optional<std::string> abbreviation;
  bool is_active = false;
  std::optional<Time> deleted_at;
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

}  // namespace pos::contract
