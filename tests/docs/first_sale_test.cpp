// The README's "First sale" walk-through, run as written: its shell blocks go
// to one bash against the real service on a throwaway database, and what each
// step prints must equal the "# → " lines that follow it in the README.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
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

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "pos-first-sale-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(FirstSaleTest, TheReadmeWalkThroughAnswersAsWritten) {
  std::string rest;
  const auto steps = Steps(ReadFile(fs::path(SourceDir()) / "README.md"), rest);
  ASSERT_FALSE(steps.empty()) << "README.md has no \"" << kSection << "\" section with answered ```sh blocks";
  EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << "commands without an answer line:\n" << rest;

  auto server = TestServer::ForApp(TestConfig());
  ScratchDir dir;
  std::ostringstream script;
  script << "cd '" << dir.path().string() << "' || exit 1\n"
         << "export API=http://127.0.0.1:" << server->Port() << "/api/v1\n";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    script << "{\n" << steps[i].commands << "} >out." << i << " 2>&1\n";
  }
  script << "exit 0\n";  // a failed command shows in its step's output
  std::ofstream(dir.path() / "walk.sh") << script.str();
  ASSERT_EQ(std::system(("bash '" + (dir.path() / "walk.sh").string() + "'").c_str()), 0);

  // The first step that differs says it all: later ones build on it.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string got = ReadFile(dir.path() / ("out." + std::to_string(i)));
    if (got != steps[i].expected) {
      ADD_FAILURE() << "README.md:" << steps[i].line << ": the step\n"
                    << steps[i].commands << "printed\n"
                    << got << "instead of\n"
                    << steps[i].expected;
      break;
    }
  }
}

}  // namespace
}  // namespace pos::testing
