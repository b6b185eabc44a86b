/*
 * Converts products with their variants from row to internal record to HTTP body, and create and
 * update requests to records. Variants are handed to the variant mapper one by one in every
 * direction that carries them. Defaults are applied only to requests, so the answers show what was
 * stored.
 */
#include "internal/mappers/product_mapper.hpp"

#include "internal/mappers/product_variant_mapper.hpp"

namespace pos::mappers {

models::ProductResponse ProductEntityToResponse(const entities::Product& p) {
  models::ProductResponse out;
  out.ID = p.ID;
  out.OrganizationID = p.OrganizationID;
  out.CategoryID = p.CategoryID;
  out.SKU = p.SKU;
  out.Name = p.Name;
  out.Description = p.Description;
  out.Price = p.Price;
  out.Cost = p.Cost;
  out.BusinessType = p.BusinessType;
  out.ImageURL = p.ImageURL;
  out.PrinterType = p.PrinterType;
  out.Metadata = p.Metadata;
  out.IsActive = p.IsActive;
  out.CreatedAt = p.CreatedAt;
  out.UpdatedAt = p.UpdatedAt;
  // Without loaded variants the loop does nothing, so the answer can't tell "none exist" from "not
  // loaded".
  for (const auto& v : p.ProductVariants) out.Variants.push_back(ProductVariantEntityToResponse(v));
  return out;
}

contract::ProductResponse ProductModelResponseToResponse(const models::ProductResponse& p) {
  contract::ProductResponse out;
  out.id = p.ID;
  out.organization_id = p.OrganizationID;
  out.category_id = p.CategoryID;
  out.sku = p.SKU;
  out.name = p.Name;
  out.description = p.Description;
  out.price = p.Price;
  out.cost = p.Cost;
  out.business_type = p.BusinessType;
  out.image_url = p.ImageURL;
  out.printer_type = p.PrinterType;
  out.metadata = p.Metadata;
  out.is_active = p.IsActive;
  out.created_at = p.CreatedAt;
  out.updated_at = p.UpdatedAt;
  for (const auto& v : p.Variants) out.variants.push_back(ProductVariantModelResponseToResponse(v));
  return out;
}

models::CreateProductRequest CreateProductRequestToModel(const contract::CreateProductRequest& r,
                                                         const boost::uuids::uuid& organization_id) {
  models::CreateProductRequest out;
  // The organization is taken from the argument and not from the request body.
  out.OrganizationID = organization_id;
  out.CategoryID = r.category_id;
  out.SKU = r.sku;
  out.Name = r.name;
  out.Description = r.description;
  out.Price = r.price;
  // The record needs a plain number: an absent cost becomes 0, while a sent 12.5 stays 12.5.
  out.Cost = r.cost.value_or(0);
  out.BusinessType = r.business_type.value_or("restaurant");
  out.ImageURL = r.image_url;
  out.PrinterType = r.printer_type;
  // A JSON null is swapped for an empty object, so the record's metadata is not null after this
  // line. Metadata of any other kind passes unchanged.
  out.Metadata = r.metadata.value.is_null() ? db::JsonMap{db::Json::object()} : r.metadata;
  // Each variant keeps the product_id from its own request; the new product's id isn't known at
  // this point.
  for (const auto& v : r.variants) out.Variants.push_back(CreateProductVariantRequestToModel(v));
  // The stock settings are only passed along; no inventory is created in this step.
  out.InitialStock = r.initial_stock;
  out.ReorderLevel = r.reorder_level;
  out.CreateInventory = r.create_inventory;
  return out;
}

models::UpdateProductRequest UpdateProductRequestToModel(const contract::UpdateProductRequest& r) {
  models::UpdateProductRequest out;
  out.CategoryID = r.category_id;
  out.SKU = r.sku;
  out.Name = r.name;
  out.Description = r.description;
  out.Price = r.price;
  // Unlike in creation, no default of 0 is put in here, so the cost reaches the record as it was
  // sent.
  out.Cost = r.cost;
  out.ImageURL = r.image_url;
  out.PrinterType = r.printer_type;
  // Missing metadata and a sent empty object look the same to whoever reads the record.
  out.Metadata = r.metadata.value.is_null() ? db::JsonMap{db::Json::object()} : r.metadata;
  out.IsActive = r.is_active;
  out.ReorderLevel = r.reorder_level;
  return out;
}

}  // namespace pos::mappers
