#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/PathRules.h"
#include "platform/FilePicker.h"

namespace quillory::contract {

// What the open command relies on of the picker, for any implementation: each Show completes
// exactly once, with an outcome that says what happened, unless the picker goes first. `Traits`
// plays the user and the desktop:
//
//   FilePicker& Picker();
//   PathSyntax Syntax() const;
//   void WillChoose(std::vector<std::u16string> paths);  the user chooses these files
//   void WillCancel();
//   void RemovePicker();      the desktop has no picker from now on
//   bool WillHold();          the user keeps the picker open until LetGo, then chooses; false for a
//                             modal picker, which cannot stay open while the test goes on
//   void LetGo();
//   bool IsShowing();         the picker is up for the user
//   void DestroyPicker();     the picker object goes; Picker() gives a new one
//   bool RunUntil(const std::function<bool()>& condition);  turns the loop, bounded
template <typename Traits>
class FilePickerContract : public ::testing::Test {
protected:
    // Shows the picker and counts its completions.
    struct Shown {
        int completions = 0;
        FilePickerResult result;
    };

    void Show(Shown& shown)
    {
        FilePickerRequest request;
        request.title = u"Open Markdown files";
        request.filters = {{u"Markdown files", u"*.md;*.markdown"}, {u"All files", u"*.*"}};
        request.defaultExtension = u"md";
        traits_.Picker().Show(request, [&shown](FilePickerResult result) {
            ++shown.completions;
            shown.result = std::move(result);
        });
    }

    // Shows a picker that is cancelled and waits for it: whatever an earlier one still had queued
    // on the loop has run by then.
    void Settle()
    {
        traits_.WillCancel();
        Shown later;
        Show(later);
        EXPECT_TRUE(traits_.RunUntil([&] { return later.completions > 0; }));
    }

    std::u16string Absolute(std::u16string_view name) const
    {
        return JoinPath(traits_.Syntax() == PathSyntax::Windows ? u"C:\\Docs" : u"/docs", name, traits_.Syntax());
    }

    Traits traits_;
};

TYPED_TEST_SUITE_P(FilePickerContract);

TYPED_TEST_P(FilePickerContract, AChoiceCompletesOnceWithThePathsInOrder)
{
    const std::vector<std::u16string> chosen = {this->Absolute(u"b.md"), this->Absolute(u"a c.markdown"),
                                                this->Absolute(u"caf\u00e9.md")};
    this->traits_.WillChoose(chosen);
    typename TestFixture::Shown shown;
    this->Show(shown);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return shown.completions > 0; }));
    EXPECT_EQ(shown.result.outcome, FilePickerOutcome::Chosen);
    EXPECT_EQ(shown.result.paths, chosen);

    this->Settle();
    EXPECT_EQ(shown.completions, 1);
}

TYPED_TEST_P(FilePickerContract, CancellingClosesWithoutPaths)
{
    this->traits_.WillCancel();
    typename TestFixture::Shown shown;
    this->Show(shown);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return shown.completions > 0; }));
    EXPECT_EQ(shown.result.outcome, FilePickerOutcome::Closed);
    EXPECT_TRUE(shown.result.paths.empty());
    this->Settle();
    EXPECT_EQ(shown.completions, 1);
}

TYPED_TEST_P(FilePickerContract, WithoutAPickerTheOutcomeIsUnavailable)
{
    this->traits_.RemovePicker();
    typename TestFixture::Shown shown;
    this->Show(shown);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return shown.completions > 0; }));
    EXPECT_EQ(shown.result.outcome, FilePickerOutcome::Unavailable);
    EXPECT_TRUE(shown.result.paths.empty());
    EXPECT_EQ(shown.completions, 1);
}

// A second Show while the first is open may be refused, but both still complete exactly once.
TYPED_TEST_P(FilePickerContract, ASecondShowWhileOneIsOpenCompletesEachOnce)
{
    this->traits_.WillChoose({this->Absolute(u"a.md")});
    if (!this->traits_.WillHold()) GTEST_SKIP() << "a modal picker cannot stay open";
    typename TestFixture::Shown first;
    typename TestFixture::Shown second;
    this->Show(first);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return this->traits_.IsShowing(); }));
    this->Show(second);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return second.completions > 0; }));

    this->traits_.LetGo();
    ASSERT_TRUE(this->traits_.RunUntil([&] { return first.completions > 0; }));
    EXPECT_EQ(first.result.outcome, FilePickerOutcome::Chosen);
    this->Settle();
    EXPECT_EQ(first.completions, 1);
    EXPECT_EQ(second.completions, 1);
}

// The completion refers to the picker's owner, which may be gone with it.
TYPED_TEST_P(FilePickerContract, APickerDestroyedWhileOpenNeverCompletes)
{
    this->traits_.WillChoose({this->Absolute(u"a.md")});
    if (!this->traits_.WillHold()) GTEST_SKIP() << "a modal picker cannot stay open";
    typename TestFixture::Shown shown;
    this->Show(shown);
    ASSERT_TRUE(this->traits_.RunUntil([&] { return this->traits_.IsShowing(); }));
    this->traits_.DestroyPicker();
    this->traits_.LetGo();
    this->Settle();
    EXPECT_EQ(shown.completions, 0);
}

REGISTER_TYPED_TEST_SUITE_P(FilePickerContract, AChoiceCompletesOnceWithThePathsInOrder, CancellingClosesWithoutPaths,
                            WithoutAPickerTheOutcomeIsUnavailable, ASecondShowWhileOneIsOpenCompletesEachOnce,
                            APickerDestroyedWhileOpenNeverCompletes);

}  // namespace quillory::contract
