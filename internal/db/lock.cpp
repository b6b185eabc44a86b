#include "internal/db/lock.hpp"

#include <algorithm>

#include "internal/db/transaction.hpp"

namespace pos::db {
namespace {

// FNV-1a, 64 bits: the same key on every instance and platform.
class Fnv1a {
 public:
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001b3ULL;
    }
  }
  // The length first, so that no two part lists give the same bytes.
  void AddPart(std::string_view part) {
    auto n = static_cast<std::uint64_t>(part.size());
    char len[8];
    for (char& b : len) {
      b = static_cast<char>(n & 0xff);
      n >>= 8;
    }
    Add(std::string_view(len, sizeof len));
    Add(part);
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

constexpr std::string_view kLockValue = "SELECT pg_advisory_xact_lock($1::bigint)";
constexpr std::string_view kTryLockValue = "SELECT pg_try_advisory_xact_lock($1::bigint)";

Param IDParam(std::int64_t id) { return ToParam(static_cast<long long>(id)); }

// The unit of work that the context carries; the lock would end with its own
// statement outside one. A lost connection is noted like any other statement's.
template <class F>
auto InCarriedUnitOfWork(const appcontext::Context& ctx, F&& fn) -> std::invoke_result_t<F, pqxx::transaction_base&> {
  const auto& tx = ctx.Tx();
  if (!tx) return Fail("a value lock needs a unit of work");
  return detail::Noted(ctx, RunIn(*tx, fn));
}

}  // namespace

ValueKey::ValueKey(std::string_view rule, std::initializer_list<std::string_view> parts) {
  Fnv1a h;
  h.AddPart(rule);
  for (const auto part : parts) h.AddPart(part);
  id_ = static_cast<std::int64_t>(h.value());
}

void LockValues(pqxx::transaction_base& tx, std::vector<ValueKey> keys) {
  std::vector<std::int64_t> ids;
  ids.reserve(keys.size());
  for (const auto& k : keys) ids.push_back(k.id());
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (const auto id : ids) Exec(tx, kLockValue, {IDParam(id)});
}

Status LockValues(const appcontext::Context& ctx, std::vector<ValueKey> keys) {
  return InCarriedUnitOfWork(ctx, [&](pqxx::transaction_base& w) -> Status {
    LockValues(w, std::move(keys));
    return Ok();
  });
}

Result<bool> TryLockValue(const appcontext::Context& ctx, const ValueKey& key) {
  return InCarriedUnitOfWork(ctx, [&](pqxx::transaction_base& w) -> Result<bool> {
    bool taken = false;
    Read(Exec(w, kTryLockValue, {IDParam(key.id())})[0][0], taken);
    return taken;
  });
}

}  // namespace pos::db
