/*
 * Inserts catalog and stock rows by SQL and hands back each new id as text, ready for the next
 * insert. The ids set the order of calls: a category before its product, an outlet and a product
 * before their stock. CatalogRows then tells a test whether a request added or removed rows.
 */
#pragma once
// Catalog and stock rows for the product and inventory API tests, seeded with
// plain SQL beside the signed-up organizations of the API fixture.
#include <string>

#include "tests/api/organization_fixtures.hpp"

namespace pos::testing::api {

// now() AT TIME ZONE 'UTC' yields a timestamp without zone in UTC, whatever time zone the database
// session uses.
inline std::string SeedCategory(const std::string& organization_id, const std::string& name = "Drinks") {
  return Scalar("INSERT INTO categories (organization_id, name, created_at, updated_at) VALUES ('" + organization_id +
                "', '" + name + "', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
}

inline std::string SeedOutlet(const std::string& organization_id, const std::string& name) {
  return Scalar("INSERT INTO outlets (organization_id, name, currency, created_at, updated_at) VALUES ('" +
                organization_id + "', '" + name +
                "', 'IDR', now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
}

inline std::string SeedProduct(const std::string& organization_id, const std::string& category_id,
                               const std::string& name, double price = 10, const std::string& sku = "") {
  // An empty sku is stored as NULL, not as an empty string. std::to_string writes six decimals, so
  // a price of 10 reaches the statement as 10.000000.
  return Scalar(
      "INSERT INTO products (organization_id, category_id, sku, name, price, created_at, updated_at) "
      "VALUES ('" +
      organization_id + "', '" + category_id + "', " + (sku.empty() ? "NULL" : "'" + sku + "'") + ", '" + name + "', " +
      std::to_string(price) + ", now() AT TIME ZONE 'UTC', now() AT TIME ZONE 'UTC') RETURNING id");
}

inline std::string SeedStock(const std::string& outlet_id, const std::string& product_id, int quantity,
                             int reorder_level = 0) {
  return Scalar("INSERT INTO inventory (outlet_id, product_id, quantity, reorder_level, updated_at) VALUES ('" +
                outlet_id + "', '" + product_id + "', " + std::to_string(quantity) + ", " +
                std::to_string(reorder_level) + ", now() AT TIME ZONE 'UTC') RETURNING id");
}

// Products, variants and stock rows together.
inline std::int64_t CatalogRows() {
  // One sum over three tables, for comparing before and after a request; a row added in one and
  // removed in another would cancel out.
  return Count(
      "SELECT (SELECT count(*) FROM products) + (SELECT count(*) FROM product_variants) + "
      "(SELECT count(*) FROM inventory)");
}

}  // namespace pos::testing::api
