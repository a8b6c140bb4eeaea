#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/PathRules.h"
#include "base/TextConversion.h"
#include "platform/UserSystem.h"

namespace quillory::contract {

// What start-up relies on of the desktop's answers about the user and the program, for any
// implementation. `Traits` gives:
//
//   UserSystem& User();
//   PathSyntax Syntax() const;
//   std::u16string RunningExecutableFolder() const;  the folder of the program running the test
template <typename Traits>
class UserSystemContract : public ::testing::Test {
protected:
    Traits traits_;
    UserSystem& user_ = traits_.User();
};

TYPED_TEST_SUITE_P(UserSystemContract);

// The reader's page is found beside the executable.
TYPED_TEST_P(UserSystemContract, TheExecutableFolderHoldsTheRunningProgram)
{
    const std::optional<std::u16string> folder = this->user_.ExecutableFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(PathsEqual(*folder, this->traits_.RunningExecutableFolder(), this->traits_.Syntax()))
        << WideToUtf8(*folder);
}

// The web view's profile goes under the local data folder; a relative one would land wherever
// the program was started.
TYPED_TEST_P(UserSystemContract, TheLocalDataFolderIsAbsoluteWhenThereIsOne)
{
    const std::optional<std::u16string> folder = this->user_.LocalAppDataFolder();
    if (folder) {
        EXPECT_TRUE(IsAbsolutePath(*folder, this->traits_.Syntax())) << WideToUtf8(*folder);
    }
}

REGISTER_TYPED_TEST_SUITE_P(UserSystemContract, TheExecutableFolderHoldsTheRunningProgram,
                            TheLocalDataFolderIsAbsoluteWhenThereIsOne);

}  // namespace quillory::contract
