#pragma once
// libpqxx trips a g++ 12 -Wrestrict false positive at -O3 once inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include <pqxx/pqxx>
#pragma GCC diagnostic pop
