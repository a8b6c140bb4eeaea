#include "documents/SectionExtraction.h"

#include <md4c.h>

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "base/Utf8Validation.h"
#include "documents/MarkdownRendering.h"

namespace quillory {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTrailingSpace = "\n\t\r ";
constexpr std::size_t kMaxMd4cInput = 4'294'967'295;  // md4c takes a 32-bit size

constexpr std::string_view kNotUtf8 = "This file is not valid UTF-8.";
constexpr std::string_view kSectionGone = "That section is no longer in the file.";
constexpr std::string_view kHeadingWithoutText = "That heading has no text to locate it by.";
constexpr std::string_view kEndNotFound = "The end of that section could not be located.";

struct HeadingMark {
    std::uint32_t level = 0;
    std::int64_t lineStart = -1;  // -1: the heading has no text in the input to find its line by
};

struct HeadingScan {
    std::string_view input;
    std::vector<HeadingMark> marks;
    bool inHeading = false;
    bool textSeen = false;
};

int EnterBlock(MD_BLOCKTYPE type, void* detail, void* userdata)
{
    if (type != MD_BLOCK_H) return 0;
    auto& scan = *static_cast<HeadingScan*>(userdata);
    scan.marks.push_back({static_cast<MD_BLOCK_H_DETAIL*>(detail)->level, -1});
    scan.inHeading = true;
    scan.textSeen = false;
    return 0;
}

int LeaveBlock(MD_BLOCKTYPE type, void*, void* userdata)
{
    if (type == MD_BLOCK_H) static_cast<HeadingScan*>(userdata)->inHeading = false;
    return 0;
}

int IgnoreSpan(MD_SPANTYPE, void*, void*) { return 0; }

// A heading's line is found from its first text. md4c hands some texts from its own storage (the
// replacement for a NUL, entities); those say nothing about a position and are skipped.
int Text(MD_TEXTTYPE, const MD_CHAR* text, MD_SIZE size, void* userdata)
{
    auto& scan = *static_cast<HeadingScan*>(userdata);
    if (!scan.inHeading || scan.textSeen) return 0;
    const char* begin = scan.input.data();
    const char* end = begin + scan.input.size();
    const std::less_equal<> notAfter;
    if (!notAfter(begin, text) || !notAfter(text + size, end)) return 0;
    const auto offset = static_cast<std::size_t>(text - begin);
    const std::size_t lineFeed = offset == 0 ? std::string_view::npos : scan.input.rfind('\n', offset - 1);
    scan.marks.back().lineStart = lineFeed == std::string_view::npos ? 0 : static_cast<std::int64_t>(lineFeed + 1);
    scan.textSeen = true;
    return 0;
}

// With the rendering flags, the headings found here are exactly the h1-h6 of the rendered page,
// including those inside quotations and list items, so the page's heading index means the same.
std::vector<HeadingMark> CollectHeadings(std::string_view input)
{
    HeadingScan scan{input, {}, false, false};
    if (input.size() > kMaxMd4cInput) return {};
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MarkdownParserFlags;
    parser.enter_block = EnterBlock;
    parser.leave_block = LeaveBlock;
    parser.enter_span = IgnoreSpan;
    parser.leave_span = IgnoreSpan;
    parser.text = Text;
    // `input` ends inside a DocumentBytes, whose padding covers md4c's reads past the end.
    if (md_parse(input.data(), static_cast<MD_SIZE>(input.size()), &parser, &scan) != 0) return {};
    return std::move(scan.marks);
}

std::string WithoutTrailingSpace(std::string_view text)
{
    const std::size_t last = text.find_last_not_of(kTrailingSpace);
    return std::string(last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1));
}

}  // namespace

// A section starts at the start of its heading's line, so it keeps the heading's markers: the '#'
// signs, the quote or list markers in front of it, the text line of an underlined heading. It
// holds every deeper subsection and stops before the line of the next heading of the same or a
// higher rank.
SectionResult ExtractSection(const DocumentBytes& bytes, std::int64_t sectionIndex)
{
    SectionResult result;
    std::string_view input = bytes.view();
    if (input.starts_with(kByteOrderMark)) input.remove_prefix(kByteOrderMark.size());

    if (!IsValidUtf8(input)) {
        result.error = kNotUtf8;
        return result;
    }
    if (sectionIndex < 0) {
        result.text = WithoutTrailingSpace(input);
        result.ok = true;
        return result;
    }

    // The page's renderer skips one more mark after the one taken above, and its headings are the
    // ones counted here: a second mark must not turn a first-line heading into text.
    if (input.starts_with(kByteOrderMark)) input.remove_prefix(kByteOrderMark.size());
    const std::vector<HeadingMark> marks = CollectHeadings(input);
    result.headingCount = marks.size();
    if (static_cast<std::uint64_t>(sectionIndex) >= marks.size()) {
        result.error = kSectionGone;
        return result;
    }
    const auto index = static_cast<std::size_t>(sectionIndex);
    const HeadingMark& heading = marks[index];
    if (heading.lineStart < 0) {
        result.error = kHeadingWithoutText;
        return result;
    }

    auto end = static_cast<std::int64_t>(input.size());
    for (std::size_t next = index + 1; next < marks.size(); ++next) {
        if (marks[next].level > heading.level) continue;
        if (marks[next].lineStart < 0) {
            result.error = kEndNotFound;
            return result;
        }
        end = marks[next].lineStart;
        break;
    }
    const auto start = static_cast<std::size_t>(heading.lineStart);
    const auto length = static_cast<std::size_t>(std::max(end, heading.lineStart)) - start;
    result.text = WithoutTrailingSpace(input.substr(start, length));
    result.ok = true;
    return result;
}

}  // namespace quillory
