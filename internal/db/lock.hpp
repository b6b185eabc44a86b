#pragma once
// Locks on values rather than rows. A rule that no constraint of the schema
// holds (one category name per organization, the first stock row of a pair)
// is checked and written under a lock on the rule's value, held to the end of
// the transaction: requests that meet take turns, on every instance over the
// same database, and each one's check sees what the one before committed.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "internal/appcontext/context.hpp"
#include "internal/db/pqxx_include.hpp"
#include "internal/util/error.hpp"

namespace pos::db {

// One value of one rule, e.g. ValueKey("categories.name", {organization id, name}).
// Parts are compared byte for byte, as the rules compare them.
class ValueKey {
 public:
  ValueKey(std::string_view rule, std::initializer_list<std::string_view> parts);
  std::int64_t id() const { return id_; }

 private:
  std::int64_t id_;
};

// Locks every key until the transaction ends, in ascending order, so units of
// work that lock overlapping keys cannot deadlock on them.
void LockValues(pqxx::transaction_base& tx, std::vector<ValueKey> keys);

// The same in the unit of work that the context carries. Without one there is
// nothing to hold the lock (it would end with its own statement), so that fails.
Status LockValues(const appcontext::Context& ctx, std::vector<ValueKey> keys);

// Takes the key's lock in the carried unit of work without waiting: false
// when another unit of work holds it. A claim of a value that others skip
// rather than wait for.
Result<bool> TryLockValue(const appcontext::Context& ctx, const ValueKey& key);

}  // namespace pos::db
