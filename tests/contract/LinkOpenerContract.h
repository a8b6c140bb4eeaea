#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/TextConversion.h"
#include "platform/LinkOpener.h"

namespace quillory::contract {

// What following a web or mail link relies on of the opener, for any implementation. `Traits` gives:
//
//   LinkOpener& Opener();
//   std::vector<std::u16string> Received();  every target the system's handler got, each as one piece
//   void RemoveHandler();                    the system has no handler from now on
//   bool RunUntil(const std::function<bool()>& condition);  turns the loop, bounded
template <typename Traits>
class LinkOpenerContract : public ::testing::Test {
protected:
    Traits traits_;
    LinkOpener& opener_ = traits_.Opener();
};

TYPED_TEST_SUITE_P(LinkOpenerContract);

// The handler sees each target whole and unchanged: no shell, no splitting, no decoding.
TYPED_TEST_P(LinkOpenerContract, TheHandlerGetsEachTargetAsItStands)
{
    std::vector<std::u16string> targets = {
        u"https://example.com/a b?q=1&r=$(touch x);x#f\u00e9",
        u"mailto:ann@example.com?subject=Hello%20there&body=a\"b'c",
        u"http://[::1]:8080/%2e%2e/p?x=%00",
    };
    for (const std::u16string& target : targets) {
        EXPECT_TRUE(this->opener_.OpenWithSystem(nullptr, target)) << WideToUtf8(target);
    }
    ASSERT_TRUE(this->traits_.RunUntil([&] { return this->traits_.Received().size() >= targets.size(); }));
    std::vector<std::u16string> received = this->traits_.Received();
    std::sort(received.begin(), received.end());  // handlers may start in any order
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(received, targets);
}

TYPED_TEST_P(LinkOpenerContract, WithoutAHandlerOpeningFails)
{
    this->traits_.RemoveHandler();
    EXPECT_FALSE(this->opener_.OpenWithSystem(nullptr, u"https://example.com/"));
}

REGISTER_TYPED_TEST_SUITE_P(LinkOpenerContract, TheHandlerGetsEachTargetAsItStands, WithoutAHandlerOpeningFails);

}  // namespace quillory::contract
