/*
 * Declares the organization processor as an interface, a final implementation and a factory that
 * returns the implementation in a shared pointer. The implementation receives its repositories,
 * transaction manager and password hasher from outside and keeps no other state, so its const
 * methods carry nothing over from one call to the next. Work that stores an e-mail address is
 * split between a public method, which opens the unit of work, and private helpers used inside it.
 */
#pragma once
// Sign-up and the superadmin's management of organizations.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "internal/db/transaction.hpp"
#include "internal/models/organization_model.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/user_repository.hpp"

namespace pos::processor {

using appcontext::Context;
using entities::UUID;

// bcrypt at cost 10.
using PasswordHasher = std::function<Result<std::string>(std::string_view password)>;

// One page of organizations together with the total reported for the listing. The total is kept
// apart because organizations.size() counts this page alone.
struct OrganizationList {
  std::vector<models::OrganizationResponse> organizations;
  std::int64_t total = 0;
};

// The operations are const and report failure through the returned Status or Result, so callers
// must test it before using the value. The virtual destructor allows deletion through a pointer to
// this interface.
class OrganizationProcessor {
 public:
  virtual ~OrganizationProcessor() = default;
  // Creates the organization, its first admin and a default outlet, or none of them. The password
  // in req is plain text and is hashed on the way.
  virtual Result<models::CreateOrganizationResponse> CreateOrganization(
      const Context& ctx, const models::CreateOrganizationRequest& req) const = 0;
  virtual Status DeleteOrganization(const Context& ctx, const UUID& id) const = 0;
  virtual Result<models::OrganizationResponse> GetOrganizationByID(const Context& ctx, const UUID& id) const = 0;
  // filters: fixed column names of the organizations table.
  virtual Result<OrganizationList> ListOrganizations(const Context& ctx, const db::Filters& filters, std::int64_t page,
                                                     std::int64_t limit) const = 0;
  // Members left unset in req keep their stored values. The answer shows the row after the write.
  virtual Result<models::OrganizationResponse> UpdateOrganization(
      const Context& ctx, const UUID& id, const models::UpdateOrganizationRequest& req) const = 0;
};

class OrganizationProcessorImpl final : public OrganizationProcessor {
 public:
  // The arguments are stored without a check and used later as they are, so the pointers must not
  // be null and the hasher must not be empty.
  OrganizationProcessorImpl(std::shared_ptr<const repository::OrganizationRepository> organizations,
                            std::shared_ptr<const repository::OutletRepository> outlets,
                            std::shared_ptr<const repository::UserRepository> users,
                            std::shared_ptr<const db::TxManager> tx, PasswordHasher hash)
      : organizationRepo_(std::move(organizations)),
        outletRepo_(std::move(outlets)),
        userRepo_(std::move(users)),
        txManager_(std::move(tx)),
        hashPassword_(std::move(hash)) {}

  Result<models::CreateOrganizationResponse> CreateOrganization(
      const Context& ctx, const models::CreateOrganizationRequest& req) const override;
  Status DeleteOrganization(const Context& ctx, const UUID& id) const override;
  Result<models::OrganizationResponse> GetOrganizationByID(const Context& ctx, const UUID& id) const override;
  Result<OrganizationList> ListOrganizations(const Context& ctx, const db::Filters& filters, std::int64_t page,
                                             std::int64_t limit) const override;
  Result<models::OrganizationResponse> UpdateOrganization(const Context& ctx, const UUID& id,
                                                          const models::UpdateOrganizationRequest& req) const override;

 private:
  // The sign-up's e-mail rules, in their order.
  Status signUpEmailsFree(const Context& ctx, const models::CreateOrganizationRequest& req) const;
  // UpdateOrganization inside its unit of work.
  Result<models::OrganizationResponse> update(const Context& ctx, const UUID& id,
                                              const models::UpdateOrganizationRequest& req) const;

  std::shared_ptr<const repository::OrganizationRepository> organizationRepo_;
  std::shared_ptr<const repository::OutletRepository> outletRepo_;
  std::shared_ptr<const repository::UserRepository> userRepo_;
  // Opens the unit of work for sign-ups and updates and locks the addresses they store.
  std::shared_ptr<const db::TxManager> txManager_;
  // Called once in a sign-up, between the first address check and the transaction.
  PasswordHasher hashPassword_;
};

std::shared_ptr<OrganizationProcessorImpl> NewOrganizationProcessorImpl(
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets,
    std::shared_ptr<const repository::UserRepository> users, std::shared_ptr<const db::TxManager> tx,
    PasswordHasher hash);

}  // namespace pos::processor
