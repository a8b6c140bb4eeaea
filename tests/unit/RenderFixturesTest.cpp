/*
 * Renders each Markdown fixture and compares the HTML with the file of the same name beside it,
 * byte for byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "documents/MarkdownRendering.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    // Binary mode keeps line endings as stored. A file that cannot be opened gives an empty
    // string, so a missing .html appears as a mismatch.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each NAME.md in the fixture folder renders to exactly NAME.html.
TEST(RenderFixtures, EachMarkdownFileRendersToItsHtml)
{
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(QUILLORY_RENDER_FIXTURES)) {
        if (entry.path().extension() == ".md") inputs.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    // Without this, an empty folder would pass.
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        fs::path expected = input;
        expected.replace_extension(".html");
        const RenderResult result = RenderMarkdown(DocumentBytes::FromText(ReadWhole(input)));
        ASSERT_TRUE(result.ok) << input;
        EXPECT_EQ(result.html.view(), ReadWhole(expected)) << "fixture " << input.filename();
    }
}

}  // namespace
}  // namespace quillory
