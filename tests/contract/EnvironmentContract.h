#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/Environment.h"

namespace quillory::contract {

// What the web view's start-up relies on of the environment, for any implementation. `Traits`
// gives:
//
//   Environment& Variables();
//   std::u16string UnusedName() const;  a variable nobody sets, removed again when the test ends
template <typename Traits>
class EnvironmentContract : public ::testing::Test {
protected:
    Traits traits_;
    Environment& environment_ = traits_.Variables();
    const std::u16string name_ = traits_.UnusedName();
};

TYPED_TEST_SUITE_P(EnvironmentContract);

TYPED_TEST_P(EnvironmentContract, AVariableIsSetReplacedEmptiedAndRemoved)
{
    EXPECT_EQ(this->environment_.Get(this->name_), std::nullopt);

    const std::u16string values[] = {u"0xFF1E1E1E", u"caf\u00e9 \U0001F600 = ; \"quoted\"", u""};
    for (const std::u16string& value : values) {
        ASSERT_TRUE(this->environment_.Set(this->name_, value));
        EXPECT_EQ(this->environment_.Get(this->name_), value);
    }

    ASSERT_TRUE(this->environment_.Remove(this->name_));
    EXPECT_EQ(this->environment_.Get(this->name_), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(EnvironmentContract, AVariableIsSetReplacedEmptiedAndRemoved);

}  // namespace quillory::contract
