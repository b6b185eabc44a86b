#pragma once
// HTTP bodies of the category routes.
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "internal/contract/response.hpp"
#include "internal/db/params.hpp"
#include "internal/router/binding.hpp"
#include "internal/util/time.hpp"

namespace pos::contract {

// business_type and metadata are checked but not stored.
struct CreateCategoryRequest {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  db::JsonMap metadata;  // value null when not given

  static const router::JsonRecord<CreateCategoryRequest>& JsonFields();
};

// Absent or null members are left unchanged.
struct UpdateCategoryRequest {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::string> business_type;
  db::JsonMap metadata;

  static const router::JsonRecord<UpdateCategoryRequest>& JsonFields();
};

// Built from the query string.
struct ListCategoriesRequest {
  std::optional<boost::uuids::uuid> organization_id;
  std::string business_type;
  std::string search;
  std::int64_t page = 1;
  std::int64_t limit = 10;
};

struct CategoryResponse {
  boost::uuids::uuid id{};
  boost::uuids::uuid organization_id{};
  std::string name;
  std::optional<std::string> description;
  std::string business_type;
  Json metadata = Json::object();
  Time created_at{};
  Time updated_at{};

  Json ToJson() const;
};

struct ListCategoriesResponse {
  std::vector<CategoryResponse> categories;
  std::int64_t total_count = 0;
  std::int64_t page = 0;
  std::int64_t limit = 0;
  std::int64_t total_pages = 0;

  Json ToJson() const;
};

}  // namespace pos::contract
