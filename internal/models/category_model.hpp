/*
 * Carries category data into the processor for create and update, and back out as a response.
 */
#pragma once
// Category records between service and processor.
#include <boost/uuid/uuid.hpp>

#include <optional>
#include <string>

#include "internal/util/time.hpp"

namespace pos::models {

struct CreateCategoryRequest {
  boost::uuids::uuid OrganizationID{};
  std::string Name;
  std::optional<std::string> Description;
  std::optional<std::string> ImageURL;
  int SortOrder = 0;
};

// An unset member differs from an empty one: no Name is not the same as Name "". The organization
// has no member here and must be passed separately.
struct UpdateCategoryRequest {
  std::optional<std::string> Name;
  std::optional<std::string> Description;
  std::optional<std::string> ImageURL;
  std::optional<int> SortOrder;
};

struct CategoryResponse {
  boost::uuids::uuid ID{};
  boost::uuids::uuid OrganizationID{};
  std::string Name;
  std::optional<std::string> Description;
  Time CreatedAt{};
  Time UpdatedAt{};
};

}  // namespace pos::models
