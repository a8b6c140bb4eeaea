#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/TextConversion.h"
#include "platform/Clipboard.h"

namespace quillory::contract {

// What copying relies on of the clipboard, for any implementation. `Traits` gives:
//
//   Clipboard& Board();
//   Window* Owner();                          the window a session is opened for
//   std::optional<std::u16string> Contents();  the text another program would paste now
//   void HoldElsewhere(bool held);             another program takes the clipboard, or lets it go
template <typename Traits>
class ClipboardContract : public ::testing::Test {
protected:
    // One whole session, as the core runs it.
    bool Copy(std::u16string_view text)
    {
        if (!clipboard_.Open(traits_.Owner())) return false;
        const bool put = clipboard_.PutUnicodeText(text);
        clipboard_.Close();
        return put;
    }

    Traits traits_;
    Clipboard& clipboard_ = traits_.Board();
};

TYPED_TEST_SUITE_P(ClipboardContract);

// Line ends are the document's own: nothing is converted on the way.
TYPED_TEST_P(ClipboardContract, TheTextArrivesExactly)
{
    const std::u16string_view texts[] = {
        u"plain",
        u"Gr\u00fc\u00dfe \u2713 \U0001F44B\r\nzweite Zeile\r\n",
        u"unix\nlines\n\nend",
        u"  leading and trailing spaces  \t",
    };
    for (const std::u16string_view text : texts) {
        ASSERT_TRUE(this->Copy(text)) << WideToUtf8(text);
        EXPECT_EQ(this->traits_.Contents(), std::u16string(text));
    }
}

TYPED_TEST_P(ClipboardContract, NothingIsPutWithoutASession)
{
    ASSERT_TRUE(this->Copy(u"before"));
    EXPECT_FALSE(this->clipboard_.PutUnicodeText(u"outside"));
    EXPECT_EQ(this->traits_.Contents(), u"before");
}

// Opening is one attempt: the core decides how often to try again.
TYPED_TEST_P(ClipboardContract, WhileAnotherProgramHoldsItOpeningFails)
{
    this->traits_.HoldElsewhere(true);
    EXPECT_FALSE(this->clipboard_.Open(this->traits_.Owner()));
    EXPECT_FALSE(this->clipboard_.Open(this->traits_.Owner()));
    this->traits_.HoldElsewhere(false);
    EXPECT_TRUE(this->Copy(u"after"));
    EXPECT_EQ(this->traits_.Contents(), u"after");
}

REGISTER_TYPED_TEST_SUITE_P(ClipboardContract, TheTextArrivesExactly, NothingIsPutWithoutASession,
                            WhileAnotherProgramHoldsItOpeningFails);

}  // namespace quillory::contract
