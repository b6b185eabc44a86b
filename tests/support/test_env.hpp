#pragma once
// Test fixtures over the real services that scripts/test starts: a throwaway
// database per test process (schema applied), its pool and a matching config.
#include <cstdint>
#include <memory>
#include <string>

#include "config/config.hpp"
#include "internal/db/postgres.hpp"

namespace pos::testing {

// The variable's value; the test fails loudly when scripts/test did not set it.
std::string RequireEnv(const char* name);

// The server-wide database the tests create their own databases from.
config::Database AdminDatabase();

// This process's throwaway database, created on first use and dropped at exit.
const config::Database& TestDatabase();

// A pool over TestDatabase() with a few connections kept idle.
std::shared_ptr<db::Pool> TestPool();

// A full configuration over the throwaway database and the test object store.
config::Config TestConfig();

// Runs SQL text (several statements allowed) on the throwaway database.
void ExecSql(const std::string& sql);

// A single value of a query on the throwaway database ("" for NULL).
std::string Scalar(const std::string& sql);
inline std::int64_t Count(const std::string& sql) { return std::stoll(Scalar(sql)); }

// A stored stock quantity of 666 stands for a write the database refuses.
void InstallStockFault();

// Empties every table of the schema (between tests that need a clean slate).
void TruncateAll();

std::string SourceDir();

}  // namespace pos::testing
