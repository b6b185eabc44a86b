// The README's "First sale" walk-through, run as written: its shell blocks go
// to one bash against the real service on a throwaway database, and what each
// step prints must equal the "# → " lines that follow it in the README.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_env.hpp"
#include "tests/support/test_server.hpp"

namespace pos::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "## First sale";
constexpr std::string_view kAnswer = "# → ";

struct Step {
  std::string commands;
  std::string expected;  // one line per "# → " line
  int line = 0;          // README line of the first expected line
};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The section's ```sh blocks cut into steps: the commands up to a run of
// answer lines. Commands after the last answer are returned in `rest`.
std::vector<Step> Steps(const std::string& readme, std::string& rest) {
  std::istringstream in(readme);
  std::vector<Step> steps;
  Step cur;
  bool section = false, block = false;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    if (!block && line.starts_with("## ")) {
      section = line == kSection;
      continue;
    }
    if (!section) continue;
    if (line.starts_with("```")) {
      block = !block && line == "```sh";
      continue;
    }
    if (!block) continue;
    if (line.starts_with(kAnswer)) {
      if (cur.expected.empty()) cur.line = n;
      cur.expected += line.substr(kAnswer.size()) + "\n";
      continue;
    }
    if (!cur.expected.empty()) steps.push_back(std::exchange(cur, Step{}));
    cur.commands += line + "\n";
  }
  if (!cur.expected.empty()) steps.push_back(std::exchange(cur, Step{}));
  rest = cur.commands;
  return steps;
}

// Runs the script with bash and gives what it printed.
std::string RunBash(const std::string& script) {
  ::setenv("POS_FIRST_SALE_SCRIPT", script.c_str(), 1);
  FILE* out = ::popen("bash -c \"$POS_FIRST_SALE_SCRIPT\"", "r");
  if (!out) return {};
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  ::pclose(out);
  return text;
}

TEST(FirstSaleTest, TheReadmeWalkThroughAnswersAsWritten) {
  std::string rest;
  const auto steps = Steps(ReadFile(fs::path(SourceDir()) / "README.md"), rest);
  ASSERT_FALSE(steps.empty()) << "README.md has no \"" << kSection << "\" section with answered ```sh blocks";
  EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << "commands without an answer line:\n" << rest;

  auto server = TestServer::ForApp(TestConfig());
  // The steps run in a scratch directory (the upload and the PDF land there);
  // each step's output ends at a record separator and its number.
  std::ostringstream script;
  script << "POS_WALK_DIR=$(mktemp -d) && cd \"$POS_WALK_DIR\" || exit 1\n"
         << "trap 'rm -rf \"$POS_WALK_DIR\"' EXIT\n"
         << "export API=http://127.0.0.1:" << server->Port() << "/api/v1\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script << "{\n" << steps[i].commands << "} 2>&1\nprintf '\\036%d\\n' " << i << "\n";
  }
  const std::string out = RunBash(script.str());

  // The first step that differs says it all: later ones build on it.
  std::size_t from = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string mark = "\036" + std::to_string(i) + "\n";
    const std::size_t end = out.find(mark, from);
    const std::string got = end == std::string::npos ? out.substr(from) : out.substr(from, end - from);
    if (got != steps[i].expected) {
      ADD_FAILURE() << "README.md:" << steps[i].line << ": the step\n"
                    << steps[i].commands << "printed\n"
                    << got << "instead of\n"
                    << steps[i].expected;
      break;
    }
    from = end == std::string::npos ? out.size() : end + mark.size();
  }
}

}  // namespace
}  // namespace pos::testing
