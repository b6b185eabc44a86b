/*
 * Signs up organizations and reads, lists, changes and deletes them by combining three
 * repositories, a transaction manager and a password hasher. A sign-up checks its e-mail
 * addresses, hashes the password, fills the organization, admin and outlet in memory and then
 * writes them in one unit of work, checking the addresses again there. An update runs under a lock
 * on the new address, if one is given, and answers with the row as read back. Deleting, reading
 * and listing go straight to the organization repository, with no transaction opened here.
 */
#include "internal/processor/organization_processor.hpp"

#include <limits>

#include "internal/util/paging.hpp"
#include "internal/mappers/organization_mapper.hpp"
#include "internal/mappers/outlet_mapper.hpp"
#include "internal/mappers/user_mapper.hpp"
#include "internal/processor/user_processor.hpp"

namespace pos::processor {
namespace {

using util::PageOffset;

// Organization e-mail addresses have no index: sign-ups and changes that
// store one take turns on it.
db::ValueKey EmailKey(std::string_view email) { return db::ValueKey("organizations.email", {email}); }

// Shared by the sign-up and the update, so a taken address is reported in the same words from
// both.
Error OrganizationEmailTaken(const std::string& email) {
  return Error("organization with email " + email + " already exists");
}

}  // namespace

std::shared_ptr<OrganizationProcessorImpl> NewOrganizationProcessorImpl(
    std::shared_ptr<const repository::OrganizationRepository> organizations,
    std::shared_ptr<const repository::OutletRepository> outlets,
    std::shared_ptr<const repository::UserRepository> users, std::shared_ptr<const db::TxManager> tx,
    PasswordHasher hash) {
  return std::make_shared<OrganizationProcessorImpl>(std::move(organizations), std::move(outlets), std::move(users),
                                                     std::move(tx), std::move(hash));
}

// A failed lookup counts as "not taken".
Status OrganizationProcessorImpl::signUpEmailsFree(const Context& ctx,
                                                   const models::CreateOrganizationRequest& req) const {
  // The organization's address is optional: absent or empty, it is not looked up, so any number of
  // organizations can sign up without one.
  if (req.organization_email && !req.organization_email->empty()) {
    if (organizationRepo_->GetByEmail(ctx, *req.organization_email)) {
      return Fail(OrganizationEmailTaken(*req.organization_email));
    }
  }
  // The admin's address is looked up in any case. It comes second, so when both addresses are
  // taken the organization's error is the one returned.
  if (userRepo_->GetByEmail(ctx, req.admin_email)) return Fail(UserEmailTaken(req.admin_email));
  return Ok();
}

Result<models::CreateOrganizationResponse> OrganizationProcessorImpl::CreateOrganization(
    const Context& ctx, const models::CreateOrganizationRequest& req) const {
  // Checked before the password is hashed, so a taken address costs no hash.
  if (auto st = signUpEmailsFree(ctx, req); !st) return Fail(st.error());
  // Hashed before the transaction opens, so the rows are not held during bcrypt.
  auto hash = hashPassword_(req.admin_password);
  if (!hash) return Fail(hash.error().Wrap("failed to hash password"));

  entities::Organization org;
  org.Name = req.organization_name;
  mappers::AssignNullableText(org.Email, req.organization_email);
  mappers::AssignNullableText(org.PhoneNumber, req.organization_phone_number);
  org.PlanType = req.plan_type;

  entities::User admin;
  admin.Name = req.admin_name;
  admin.Email = req.admin_email;
  admin.PasswordHash = std::move(*hash);
  admin.Role = std::string(entities::kRoleAdmin);
  admin.IsActive = true;

  entities::Outlet outlet;
  outlet.Name = req.outlet_name;
  outlet.Address = req.outlet_address;
  outlet.Timezone = req.outlet_timezone;
  outlet.Currency = req.outlet_currency;
  // The tax rate and the active flag are fixed here and not read from the request; the outlet
  // processor's update can change both later.
  outlet.TaxRate = 0;
  outlet.IsActive = true;

  std::vector<db::ValueKey> keys;
  // This is the same condition as in signUpEmailsFree, so the key is locked exactly when the
  // address is checked. Without an organization address the list stays empty and there is nothing
  // to take turns on.
  if (req.organization_email && !req.organization_email->empty()) keys.push_back(EmailKey(*req.organization_email));
  // One unit of work: no organization is left behind without its admin and
  // outlet. Under the lock the checks see a sign-up that committed meanwhile;
  // the users' unique index holds the admin's address.
  return txManager_->WithLockedValues<models::CreateOrganizationResponse>(
      ctx, std::move(keys), [&](const Context& tx) -> Result<models::CreateOrganizationResponse> {
        // The repository calls in this lambda get tx, not the outer ctx; that is what ties them to
        // the unit of work. A call given ctx would fall outside it.
        if (auto s = signUpEmailsFree(tx, req); !s) return Fail(s.error());
        if (auto s = organizationRepo_->Create(tx, org); !s) {
          return Fail(s.error().Wrap("failed to create organization"));
        }
        // The admin and the outlet both point to the organization, so it is written first and
        // org.ID is read only after its Create has succeeded.
        admin.OrganizationID = org.ID;
        if (auto s = userRepo_->Create(tx, admin); !s) {
          // No key locks the admin's address, so two sign-ups can both pass the lookup with it.
          // The later insert then breaks the unique index and is reported just like an address
          // found by the early check.
          if (s.error().is(ErrorKind::UniqueViolation)) return Fail(UserEmailTaken(admin.Email));
          return Fail(s.error().Wrap("failed to create admin user"));
        }
        outlet.OrganizationID = org.ID;
        if (auto s = outletRepo_->Create(tx, outlet); !s) {
          return Fail(s.error().Wrap("failed to create default outlet"));
        }
        // Built from the entities as they stand after the three creates; nothing is read back from
        // the database.
        return models::CreateOrganizationResponse{
            .organization = mappers::OrganizationEntityToResponse(org),
            .admin_user = mappers::UserEntityToResponse(admin),
            .default_outlet = mappers::OutletEntityToResponse(outlet),
        };
      });
}

// The organization is looked up first, so an unknown id is answered with "organization not found"
// and never reaches Delete.
Status OrganizationProcessorImpl::DeleteOrganization(const Context& ctx, const UUID& id) const {
  if (auto org = organizationRepo_->GetByID(ctx, id); !org) return Fail(org.error().Wrap("organization not found"));
  if (auto st = organizationRepo_->Delete(ctx, id); !st) return Fail(st.error().Wrap("failed to delete organization"));
  return Ok();
}

Result<models::OrganizationResponse> OrganizationProcessorImpl::GetOrganizationByID(const Context& ctx,
                                                                                    const UUID& id) const {
  auto org = organizationRepo_->GetByID(ctx, id);
  if (!org) return Fail(org.error().Wrap("organization not found"));
  return mappers::OrganizationEntityToResponse(*org);
}

Result<OrganizationList> OrganizationProcessorImpl::ListOrganizations(const Context& ctx, const db::Filters& filters,
                                                                      std::int64_t page, std::int64_t limit) const {
  auto rows = organizationRepo_->List(ctx, filters, limit, PageOffset(page, limit));
  if (!rows) return Fail(rows.error().Wrap("failed to get organizations"));
  OrganizationList out;
  // The total comes from the repository beside the rows and is not the size of this page.
  out.total = rows->total;
  out.organizations.reserve(rows->rows.size());
  for (const auto& o : rows->rows) out.organizations.push_back(mappers::OrganizationEntityToResponse(o));
  return out;
}

Result<models::OrganizationResponse> OrganizationProcessorImpl::UpdateOrganization(
    const Context& ctx, const UUID& id, const models::UpdateOrganizationRequest& req) const {
  std::vector<db::ValueKey> keys;
  // Only the new address is locked, under the same key a sign-up uses, so an update and a sign-up
  // that want the same address wait for each other.
  if (req.email) keys.push_back(EmailKey(*req.email));
  return txManager_->WithLockedValues<models::OrganizationResponse>(
      ctx, std::move(keys), [&](const Context& tx) { return update(tx, id, req); });
}

// Runs with the new address locked: reads the row, checks the address, writes the given columns
// and reads the row again. An unknown id fails before anything is written.
Result<models::OrganizationResponse> OrganizationProcessorImpl::update(
    const Context& ctx, const UUID& id, const models::UpdateOrganizationRequest& req) const {
  auto org = organizationRepo_->GetByID(ctx, id);
  if (!org) return Fail(org.error().Wrap("organization not found"));

  if (req.email) {
    const auto stored = mappers::NullableText(org->Email);
    // Sending the stored address again needs no lookup. A row without a stored address always goes
    // on to it.
    if (!stored || *stored != *req.email) {
      auto other = organizationRepo_->GetByEmail(ctx, *req.email);
      // The ID comparison keeps the organization from clashing with itself when the lookup finds
      // its own row.
      if (other && other->ID != id) return Fail(OrganizationEmailTaken(*req.email));
    }
  }

  // Only the members given are written; the rest of the row stays as stored.
  db::Filters sets;
  if (req.name) sets.emplace_back("name", db::ToParam(*req.name));
  if (req.email) sets.emplace_back("email", db::ToParam(*req.email));
  if (req.phone_number) sets.emplace_back("phone_number", db::ToParam(*req.phone_number));
  if (req.plan_type) sets.emplace_back("plan_type", db::ToParam(*req.plan_type));
  if (auto st = organizationRepo_->UpdateColumns(ctx, id, sets); !st) {
    return Fail(st.error().Wrap("failed to update organization"));
  }
  // Read again because org still holds the values from before the write.
  auto saved = organizationRepo_->GetByID(ctx, id);
  if (!saved) return Fail(saved.error().Wrap("failed to update organization"));
  return mappers::OrganizationEntityToResponse(*saved);
}

}  // namespace pos::processor
