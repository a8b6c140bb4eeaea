#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Clock.h"

namespace quillory::contract {

// What the deadlines of start-up and the clipboard retries rely on of the clock, for any
// implementation. `Traits` gives `Clock& TheClock();`.
template <typename Traits>
class ClockContract : public ::testing::Test {
protected:
    // A system's tick may be as coarse as this.
    static constexpr std::uint64_t kCoarsestTick = 16;

    Traits traits_;
    Clock& clock_ = traits_.TheClock();
};

TYPED_TEST_SUITE_P(ClockContract);

TYPED_TEST_P(ClockContract, TicksNeverGoBack)
{
    std::uint64_t last = this->clock_.TickCount();
    for (int i = 0; i < 10'000; ++i) {
        const std::uint64_t now = this->clock_.TickCount();
        ASSERT_GE(now, last);
        last = now;
    }
}

// A loop that sleeps until a tick count is reached must get there: sleeping moves the count on by
// at least what was slept, give or take one tick. How much longer it takes depends on the machine.
TYPED_TEST_P(ClockContract, SleepingMovesTheTicksOnByAtLeastTheTimeAsked)
{
    const std::uint64_t before = this->clock_.TickCount();
    for (int i = 0; i < 5; ++i) this->clock_.Sleep(20);
    EXPECT_GE(this->clock_.TickCount() - before, 100 - TestFixture::kCoarsestTick);
    this->clock_.Sleep(0);
}

REGISTER_TYPED_TEST_SUITE_P(ClockContract, TicksNeverGoBack, SleepingMovesTheTicksOnByAtLeastTheTimeAsked);

}  // namespace quillory::contract
