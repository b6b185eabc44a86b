#pragma once
// The tenancy rule of the catalog and stock processors: a record of another
// organization is answered exactly like a missing one ("record not found").
#include <string_view>

#include "internal/appcontext/context.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/product_repository.hpp"

namespace pos::processor {

// The caller's organization, from the request context.
inline entities::UUID CallerOrganization(const appcontext::Context& ctx) {
  return appcontext::FromGinContext(ctx).OrganizationID;
}

// A looked-up record of the given organization: a failed lookup and another
// organization's record ("record not found") both wrapped in `not_found`.
template <class E>
Result<E> OwnedBy(Result<E> found, const entities::UUID& organization_id, std::string_view not_found) {
  if (!found) return Fail(found.error().Wrap(not_found));
  if (found->OrganizationID != organization_id) return Fail(ErrRecordNotFound().Wrap(not_found));
  return found;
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
