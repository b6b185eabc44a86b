#pragma once
// Rows and tokens for the sign-in and user tests: tenancy rows through the
// repositories, one bcrypt hash per test binary, tokens minted with the
// secret of TestConfig().
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "internal/mappers/user_mapper.hpp"
#include "internal/repository/organization_repository.hpp"
#include "internal/repository/outlet_repository.hpp"
#include "internal/repository/user_repository.hpp"
#include "internal/service/auth_service.hpp"
#include "internal/util/password.hpp"
#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing::authfx {

inline constexpr const char* kPassword = "fixture-pass-1";
inline constexpr const char* kSecret = "test-secret";  // TestConfig()'s

// bcrypt costs ~64 ms: one hash of kPassword for the whole binary.
inline const std::string& PasswordHash() {
  // Initialised on the first call, so a binary that seeds no user never pays for the hash; later
  // calls return the same string.
  static const std::string h = *util::HashPassword(kPassword);
  return h;
}

struct Seed {
  Seed() = default;
  // Rows in another database than the test one.
  explicit Seed(std::shared_ptr<db::Pool> p) : pool(std::move(p)) {}
  std::shared_ptr<db::Pool> pool = TestPool();
  std::shared_ptr<repository::OrganizationRepositoryImpl> orgs = repository::NewOrganizationRepositoryImpl(pool);
  std::shared_ptr<repository::OutletRepositoryImpl> outlets = repository::NewOutletRepositoryImpl(pool);
  std::shared_ptr<repository::UserRepositoryImpl> users = repository::NewUserRepository(pool);
  appcontext::Context ctx;

  entities::Organization Org(const std::string& name = "Kopi Kita") {
    entities::Organization o;
    o.Name = name;
    o.PlanType = "basic";
    if (auto st = orgs->Create(ctx, o); !st) throw std::runtime_error(st.error().message());
    return o;
  }

  entities::Outlet Outlet(const util::UUID& org, const std::string& name = "Main") {
    entities::Outlet o;
    o.OrganizationID = org;
    o.Name = name;
    if (auto st = outlets->Create(ctx, o); !st) throw std::runtime_error(st.error().message());
    return o;
  }

  entities::User User(const util::UUID& org, const std::string& role, const std::string& email,
                      std::optional<util::UUID> outlet = std::nullopt, bool active = true) {
    entities::User u;
    u.OrganizationID = org;
    u.OutletID = outlet;
    u.Name = "User " + role;
    u.Email = email;
    u.PasswordHash = PasswordHash();
    u.Role = role;
    u.IsActive = true;
    if (auto st = users->Create(ctx, u); !st) throw std::runtime_error(st.error().message());
    // The row goes in active and a second write switches it off, so the local copy is corrected by
    // hand to match.
    if (!active) {
      (void)users->UpdateActiveStatus(ctx, u.ID, false);
      u.IsActive = false;
    }
    return u;
  }

  // An entity returned by User is a copy that later writes do not touch; this reads the row as it
  // stands now.
  entities::User Reload(const util::UUID& id) { return *users->GetByID(ctx, id); }
};

inline contract::UserResponse AsResponse(const entities::User& u) {
  return mappers::UserModelResponseToResponse(mappers::UserEntityToResponse(u));
}

// A token as sign-in would issue it at `now`.
inline std::string Token(const entities::User& u, Time now = Now()) {
  // The issuer only signs here, so it gets nullptr as its first argument. The clock captures `now`
  // by value, which lets a test mint a token for an earlier moment.
  service::AuthServiceImpl issuer(nullptr, kSecret, service::kTokenTTL, [now] { return now; });
  return issuer.generateToken(AsResponse(u))->token;
}

inline Headers Bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

// The user as every user route answers it.
inline std::string UserJson(const entities::User& u) { return AsResponse(u).ToJson().dump(); }

}  // namespace pos::testing::authfx
