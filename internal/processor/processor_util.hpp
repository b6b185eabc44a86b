#pragma once
// The tenancy rule of the catalog and stock processors: a record of another
// organization is answered exactly like a missing one ("record not found").
#include "internal/appcontext/context.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_repository.hpp"

namespace pos::processor {

// The caller's organization, from the request context.
inline entities::UUID CallerOrganization(const appcontext::Context& ctx) {
  return appcontext::FromGinContext(ctx).OrganizationID;
}

// The product of the caller's organization; the lookup's failure unchanged.
inline Result<entities::Product> OwnProduct(const appcontext::Context& ctx, const repository::ProductRepository& repo,
                                            const entities::UUID& id) {
  auto product = repo.GetByID(ctx, id);
  if (product && product->OrganizationID != CallerOrganization(ctx)) return Fail(ErrRecordNotFound());
  return product;
}

// The outlet of the caller's organization; the lookup's failure unchanged.
inline Result<entities::Outlet> OwnOutlet(const appcontext::Context& ctx, const repository::OutletRepository& repo,
                                          const entities::UUID& id) {
  auto outlet = repo.GetByID(ctx, id);
  if (outlet && outlet->OrganizationID != CallerOrganization(ctx)) return Fail(ErrRecordNotFound());
  return outlet;
}

}  // namespace pos::processor
