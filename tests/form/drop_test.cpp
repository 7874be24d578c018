// What a drop on the window opens, and what it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "form/drop.h"

namespace zoruka::form {
namespace {

struct DropCase {
  const char* name;
  DropOffer offer;
  // The path opened and the action answered; no path for a refusal.
  std::optional<std::string> path;
  DropAction action;
};

DropOffer::Item Local(std::string path) { return {true, std::move(path)}; }
DropOffer::Item Remote() { return {false, ""}; }

class TakeDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(TakeDropTest, OpensOneLocalFileByCopyOrLink) {
  const DropCase& c = GetParam();
  const std::optional<DropTaken> taken = TakeDrop(c.offer);
  ASSERT_EQ(taken.has_value(), c.path.has_value());
  if (!taken) return;
  EXPECT_EQ(taken->path, *c.path);
  EXPECT_EQ(taken->action, c.action);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, TakeDropTest,
    ::testing::Values(
        DropCase{"CopyOfOneFile", {{Local("/tmp/a.txt")}, true, false, false}, "/tmp/a.txt", DropAction::kCopy},
        DropCase{"LinkOnly", {{Local("/tmp/a.txt")}, false, true, false}, "/tmp/a.txt", DropAction::kLink},
        // A copy where the other program offers everything.
        DropCase{"AllOffered", {{Local("/tmp/ｶﾅ.txt")}, true, true, true}, "/tmp/ｶﾅ.txt", DropAction::kCopy},
        // The other program would delete the file it moved.
        DropCase{"MoveOnly", {{Local("/tmp/a.txt")}, false, false, true}, std::nullopt, DropAction::kCopy},
        DropCase{"TwoFiles", {{Local("/tmp/a.txt"), Local("/tmp/b.txt")}, true, true, false}, std::nullopt,
                 DropAction::kCopy},
        DropCase{"NotALocalFile", {{Remote()}, true, true, false}, std::nullopt, DropAction::kCopy},
        DropCase{"LocalAndRemote", {{Local("/tmp/a.txt"), Remote()}, true, false, false}, std::nullopt,
                 DropAction::kCopy},
        DropCase{"NoItem", {{}, true, true, false}, std::nullopt, DropAction::kCopy}),
    [](const ::testing::TestParamInfo<DropCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace zoruka::form
