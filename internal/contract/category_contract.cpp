/*
 * Maps the category bodies to and from JSON: field tables tie request keys to struct members, and
 * ToJson writes the answers.
 */
#include "internal/contract/category_contract.hpp"

#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateCategoryRequest>& CreateCategoryRequest::JsonFields() {
  using R = CreateCategoryRequest;
  // A function-local static, so one table serves all calls.
  static const auto r = router::JsonRecord<R>("CreateCategoryRequest")
                            .Field("name", &R::name)
                            .Field("description", &R::description)
                            .Field("business_type", &R::business_type)
                            .Field("metadata", &R::metadata);
  return r;
}

const router::JsonRecord<UpdateCategoryRequest>& UpdateCategoryRequest::JsonFields() {
  using R = UpdateCategoryRequest;
  // The keys match those for creating, but name is optional here, so a body may leave it out.
  static const auto r = router::JsonRecord<R>("UpdateCategoryRequest")
                            .Field("name", &R::name)
                            .Field("description", &R::description)
                            .Field("business_type", &R::business_type)
                            .Field("metadata", &R::metadata);
  return r;
}

Json CategoryResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["name"] = name;
  // A missing description is written as null, so the key is present in every category.
  j["description"] = description ? Json(*description) : Json();
  j["business_type"] = business_type;
  j["metadata"] = metadata;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  return j;
}

Json ListCategoriesResponse::ToJson() const {
  // The four numbers have the same type, so swapping two would still compile; keep the order
  // total, page, limit, pages.
  return FlatList("categories", categories, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
