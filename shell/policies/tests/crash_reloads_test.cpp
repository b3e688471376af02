#include "shell/policies/crash_reloads.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace cantora::crash {
namespace {

using namespace std::chrono_literals;

struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> crashes; // since the first load
    std::vector<bool> reloads;                      // what each crash answers
};

TEST(ReloadBudget, TheThirdCrashWithinAMinuteStopsReloading) {
    const std::vector<Case> cases = {
        {"one crash", {2500ms}, {true}},
        {"two crashes", {2500ms, 5000ms}, {true, true}},
        // A page that crashes 2.5 s after each load: the third crash asks the user.
        {"crash loop", {2500ms, 5000ms, 7500ms, 10000ms}, {true, true, false, false}},
        // Crashes a minute apart never add up.
        {"spread out", {0ms, 60s, 120s, 180s}, {true, true, true, true}},
        // The first crash leaves the window exactly 60 s later.
        {"window edge", {0ms, 30s, 60s}, {true, true, true}},
        {"just inside", {0ms, 30s, 59999ms}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReloadBudget budget;
        const auto start = ReloadBudget::Clock::time_point{} + 1h;
        std::vector<bool> got;
        for (const auto at : c.crashes)
            got.push_back(budget.crashed(start + at));
        EXPECT_EQ(got, c.reloads);
    }
}

TEST(ReloadBudget, AReloadTheUserAskedForStartsTheCountAgain) {
    ReloadBudget budget;
    const auto start = ReloadBudget::Clock::time_point{} + 1h;
    EXPECT_TRUE(budget.crashed(start));
    EXPECT_TRUE(budget.crashed(start + 1s));
    EXPECT_FALSE(budget.crashed(start + 2s));
    budget.reset();
    EXPECT_TRUE(budget.crashed(start + 3s));
    EXPECT_TRUE(budget.crashed(start + 4s));
    EXPECT_FALSE(budget.crashed(start + 5s));
}

} // namespace
} // namespace cantora::crash
