/*
 * Declares payment method storage: a filter struct, an abstract interface and the Postgres
 * implementation over a shared pool. One filter value can be given to both List and Count, which
 * then apply equal conditions. Changes to a stored method are made by naming columns; there is no
 * call here that saves a whole record.
 */
#pragma once
// The only code that reads or writes the payment_methods table.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/payment_method_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

// The conditions of a method list; absent members set no condition.
struct PaymentMethodFilter {
  // Not optional, unlike the members below: even the default value is used as a condition, so set
  // it before listing.
  UUID organization_id{};
  // A present but empty string still counts as a condition; leave the optional unset to list all
  // types.
  std::optional<std::string> type;
  // Has three states: unset for both kinds, true for active methods, false for inactive ones.
  std::optional<bool> is_active;
  std::string search;  // name or processor, ILIKE
};

// Callers that hold this interface don't depend on the database implementation.
class PaymentMethodRepository {
 public:
  virtual ~PaymentMethodRepository() = default;
  virtual Status Create(const Context& ctx, entities::PaymentMethod& method) const = 0;
  virtual Result<entities::PaymentMethod> GetByID(const Context& ctx, const UUID& id) const = 0;
  // Returns active and inactive methods alike, in no promised order.
  virtual Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(const Context& ctx,
                                                                           const UUID& org_id) const = 0;
  virtual Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(const Context& ctx,
                                                                                 const UUID& org_id) const = 0;
  virtual Result<db::Page<entities::PaymentMethod>> List(const Context& ctx, const PaymentMethodFilter& filter,
                                                         std::int64_t limit, std::int64_t offset) const = 0;
  // Ignores paging: it gives the number of rows matching the filter, however many a page would
  // show.
  virtual Result<std::int64_t> Count(const Context& ctx, const PaymentMethodFilter& filter) const = 0;
  // Looks within one organization, so two organizations may use the same name. Inactive methods
  // count as well. Pass no exclude_id when creating, and the method's own id when renaming.
  virtual Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                                    const std::optional<UUID>& exclude_id) const = 0;
  // Writes only the named columns (and updated_at).
  virtual Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  // An id that matches nothing is not reported as an error.
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
};

class PaymentMethodRepositoryImpl final : public PaymentMethodRepository {
 public:
  // Needs a non-null pool, as queries run on *db_.
  explicit PaymentMethodRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::PaymentMethod& method) const override;
  Result<entities::PaymentMethod> GetByID(const Context& ctx, const UUID& id) const override;
  Result<std::vector<entities::PaymentMethod>> GetByOrganizationID(const Context& ctx,
                                                                   const UUID& org_id) const override;
  Result<std::vector<entities::PaymentMethod>> GetActiveByOrganizationID(const Context& ctx,
                                                                         const UUID& org_id) const override;
  Result<db::Page<entities::PaymentMethod>> List(const Context& ctx, const PaymentMethodFilter& filter,
                                                 std::int64_t limit, std::int64_t offset) const override;
  Result<std::int64_t> Count(const Context& ctx, const PaymentMethodFilter& filter) const override;
  Result<bool> ExistsByName(const Context& ctx, const UUID& org_id, const std::string& name,
                            const std::optional<UUID>& exclude_id) const override;
  Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;

 private:
  // The only state of the object; sharing it keeps the pool alive while the repository is in use.
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<PaymentMethodRepositoryImpl> NewPaymentMethodRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
