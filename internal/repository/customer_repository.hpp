#pragma once
// The only code that reads or writes the customers table. Other domains look
// customers up with GetByIDAndOrganization.
#include <memory>
#include <optional>
#include <string>

#include "internal/appcontext/context.hpp"
#include "internal/db/postgres.hpp"
#include "internal/db/table.hpp"
#include "internal/entities/customer_entity.hpp"

namespace pos::repository {

using appcontext::Context;
using entities::UUID;

struct CustomerListFilter {
  UUID organization_id{};
  std::string search;  // name, email or phone, ILIKE
  std::optional<bool> is_active;
  std::optional<bool> is_default;
  std::string sort_by;     // a whitelisted column, else newest first
  std::string sort_order;  // "desc" descends, anything else ascends
  std::int64_t limit = 10;
  std::int64_t offset = 0;
};

class CustomerRepository {
 public:
  virtual ~CustomerRepository() = default;
  virtual Status Create(const Context& ctx, entities::Customer& customer) const = 0;
  virtual Result<entities::Customer> GetByID(const Context& ctx, const UUID& id) const = 0;
  // Record-not-found also for a customer of another organization.
  virtual Result<entities::Customer> GetByIDAndOrganization(const Context& ctx, const UUID& id,
                                                            const UUID& organization_id) const = 0;
  virtual Result<entities::Customer> GetByEmail(const Context& ctx, const std::string& email,
                                                const UUID& organization_id) const = 0;
  virtual Result<entities::Customer> GetDefaultCustomer(const Context& ctx, const UUID& organization_id) const = 0;
  virtual Result<db::Page<entities::Customer>> List(const Context& ctx, const CustomerListFilter& filter) const = 0;
  // Writes only the named columns (and updated_at).
  virtual Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const = 0;
  virtual Status Delete(const Context& ctx, const UUID& id) const = 0;
  // The organization's earlier default loses the flag and this customer gains
  // it, both or neither; record-not-found when the customer is not the
  // organization's.
  virtual Status SetAsDefault(const Context& ctx, const UUID& customer_id, const UUID& organization_id) const = 0;
  virtual Result<entities::Customer> CreateDefaultCustomer(const Context& ctx, const UUID& organization_id) const = 0;
};

class CustomerRepositoryImpl final : public CustomerRepository {
 public:
  explicit CustomerRepositoryImpl(std::shared_ptr<db::Pool> db) : db_(std::move(db)) {}
  Status Create(const Context& ctx, entities::Customer& customer) const override;
  Result<entities::Customer> GetByID(const Context& ctx, const UUID& id) const override;
  Result<entities::Customer> GetByIDAndOrganization(const Context& ctx, const UUID& id,
                                                    const UUID& organization_id) const override;
  Result<entities::Customer> GetByEmail(const Context& ctx, const std::string& email,
                                        const UUID& organization_id) const override;
  Result<entities::Customer> GetDefaultCustomer(const Context& ctx, const UUID& organization_id) const override;
  Result<db::Page<entities::Customer>> List(const Context& ctx, const CustomerListFilter& filter) const override;
  Status Update(const Context& ctx, const UUID& id, const db::Filters& sets) const override;
  Status Delete(const Context& ctx, const UUID& id) const override;
  Status SetAsDefault(const Context& ctx, const UUID& customer_id, const UUID& organization_id) const override;
  Result<entities::Customer> CreateDefaultCustomer(const Context& ctx, const UUID& organization_id) const override;

 private:
  std::shared_ptr<db::Pool> db_;
};

std::shared_ptr<CustomerRepositoryImpl> NewCustomerRepositoryImpl(std::shared_ptr<db::Pool> db);

}  // namespace pos::repository
