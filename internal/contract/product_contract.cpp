/*
 * Binds product bodies to their request types and writes products, alone or as a page, to JSON.
 * The create table takes variants and opening stock along with the product, while the update table
 * covers the product's own fields and the reorder level. Answers keep a null for missing texts but
 * drop an empty variant list.
 */
#include "internal/contract/product_contract.hpp"

#include "internal/contract/outlet_contract.hpp"
#include "internal/util/uuid.hpp"

namespace pos::contract {

const router::JsonRecord<CreateProductRequest>& CreateProductRequest::JsonFields() {
  using R = CreateProductRequest;
  // The keys and members are paired by hand: renaming a member does not change the JSON, but
  // changing a quoted key changes what clients must send.
  static const auto r = router::JsonRecord<R>("CreateProductRequest")
                            .Field("category_id", &R::category_id)
                            .Field("sku", &R::sku)
                            .Field("name", &R::name)
                            .Field("description", &R::description)
                            .Field("price", &R::price)
                            .Field("cost", &R::cost)
                            .Field("business_type", &R::business_type)
                            .Field("image_url", &R::image_url)
                            .Field("printer_type", &R::printer_type)
                            .Field("metadata", &R::metadata)
                            .Field("is_active", &R::is_active)
                            .Field("variants", &R::variants)
                            .Field("initial_stock", &R::initial_stock)
                            .Field("reorder_level", &R::reorder_level)
                            .Field("create_inventory", &R::create_inventory);
  return r;
}

const router::JsonRecord<UpdateProductRequest>& UpdateProductRequest::JsonFields() {
  using R = UpdateProductRequest;
  // The keys variants, initial_stock and create_inventory from the create table have no
  // counterpart here, and UpdateProductRequest has no members for them.
  static const auto r = router::JsonRecord<R>("UpdateProductRequest")
                            .Field("category_id", &R::category_id)
                            .Field("sku", &R::sku)
                            .Field("name", &R::name)
                            .Field("description", &R::description)
                            .Field("price", &R::price)
                            .Field("cost", &R::cost)
                            .Field("business_type", &R::business_type)
                            .Field("image_url", &R::image_url)
                            .Field("printer_type", &R::printer_type)
                            .Field("metadata", &R::metadata)
                            .Field("is_active", &R::is_active)
                            .Field("reorder_level", &R::reorder_level);
  return r;
}

namespace {
// Absent gives null and "" stays "", so clients can tell the two apart.
Json OptionalText(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }
}  // namespace

Json ProductResponse::ToJson() const {
  Json j;
  j["id"] = util::ToString(id);
  j["organization_id"] = util::ToString(organization_id);
  j["category_id"] = util::ToString(category_id);
  j["sku"] = OptionalText(sku);
  j["name"] = name;
  j["description"] = OptionalText(description);
  // A price of 15000.0 is written as 15000 and one of 10.5 as 10.5.
  j["price"] = Number(price);
  j["cost"] = Number(cost);
  j["business_type"] = business_type;
  j["image_url"] = OptionalText(image_url);
  j["printer_type"] = printer_type;
  // Goes through MetadataJson and not straight from metadata.value, so its treatment of a null
  // value applies here.
  j["metadata"] = MetadataJson(metadata);
  j["is_active"] = is_active;
  j["created_at"] = FormatRFC3339(created_at);
  j["updated_at"] = FormatRFC3339(updated_at);
  // With no variants the key is missing. Otherwise each variant writes itself, and the array keeps
  // the vector's order.
  if (!variants.empty()) {
    Json list = Json::array();
    for (const auto& v : variants) list.push_back(v.ToJson());
    // The finished array is moved, which avoids copying all its elements; list must not be read
    // afterwards.
    j["variants"] = std::move(list);
  }
  return j;
}

Json ListProductsResponse::ToJson() const {
  return FlatList("products", products, total_count, page, limit, total_pages);
}

}  // namespace pos::contract
