/*
 * Builds pseudo-random Markdown of an exact byte count. GenerateCorpus lets a Writer append whole
 * blocks to one string until it is long enough, then trims and pads the end. Every choice comes
 * from the Writer's single Random, which starts from a fixed state, so the sequence of draws
 * determines the text. Adding, removing or reordering a draw, or editing a word list, therefore
 * changes the document, and timings taken before and after are no longer on the same input.
 */
#include "bench/CorpusGenerator.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quillory::bench {

namespace {

// xorshift64*: the same document on every machine and every run.
class Random {
public:
    std::uint64_t Next()
    {
        // Shifts and exclusive-ors turn a zero state into zero again, so the state must start
        // non-zero. The multiplication shapes only the returned number and is not stored back.
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // Gives 0 to n - 1; `n` must not be zero.
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

constexpr std::array<std::string_view, 24> kWords = {"the",     "reader",   "document", "renders", "quickly", "and",
                                                     "keeps",   "its",      "place",    "while",   "you",     "scroll",
                                                     "through", "headings", "tables",   "lists",   "of",      "notes",
                                                     "written", "in",       "plain",    "text",    "with",    "care"};
constexpr std::array<std::string_view, 6> kCjk = {"日本語の文章を読みます。", "这是一个中文段落。",
                                                  "表とリストを含む文書",     "渲染速度很快",
                                                  "設定は保存されます。",     "链接与图片"};
constexpr std::array<std::string_view, 4> kMath = {"$E = mc^2$", "$a_i + b_i$", "$\\frac{1}{n}$", "$\\sqrt{x}$"};

// Appends to a string it does not own, which must outlive it. Block picks a construct, and each
// construct closes with a blank line so that the next one starts afresh.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    void Sentence()
    {
        // Six to nineteen pieces. Seven of the 24 draws below give markup, CJK text, math or a
        // bare link, leaving 17 in 24 for a plain word.
        const std::size_t words = 6 + random_.Below(14);
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0) out_ += ' ';
            switch (random_.Below(24)) {
            case 0: out_ += "*emphasis*"; break;
            case 1: out_ += "**strong words**"; break;
            case 2: out_ += "`code_span()`"; break;
            case 3: out_ += "[a link](other.md#section)"; break;
            case 4: out_ += kCjk[random_.Below(kCjk.size())]; break;
            case 5: out_ += kMath[random_.Below(kMath.size())]; break;
            case 6: out_ += "https://example.com/page"; break;
            default: out_ += kWords[random_.Below(kWords.size())];
            }
        }
        out_ += ". ";
    }

    void Paragraph()
    {
        const std::size_t sentences = 2 + random_.Below(5);
        for (std::size_t i = 0; i < sentences; ++i) {
            Sentence();
            // A single newline keeps the paragraph going, so about a third of the sentences are
            // followed by a line break in the source only.
            if (random_.Below(3) == 0) out_ += '\n';
        }
        out_ += "\n\n";
    }

    void Heading()
    {
        out_.append(1 + random_.Below(4), '#');
        out_ += " Section ";
        // The running number keeps headings distinct even when the level and the word repeat.
        out_ += std::to_string(++headings_);
        out_ += ' ';
        out_ += kWords[random_.Below(kWords.size())];
        out_ += "\n\n";
    }

    void List()
    {
        const std::size_t items = 2 + random_.Below(6);
        for (std::size_t i = 0; i < items; ++i) {
            // Drawn anew for each item, so markers can change midway, which in Markdown begins a
            // new list.
            out_ += random_.Below(2) ? "- " : "1. ";
            Sentence();
            out_ += '\n';
            if (random_.Below(3) == 0) {
                // Four spaces nest under either marker: text starts at column two after "- " and
                // column three after "1. ", and neither leaves enough extra indent for a code
                // block.
                out_ += "    - nested ";
                Sentence();
                out_ += "\n    - [x] a task\n";
            }
        }
        out_ += '\n';
    }

    void Quote()
    {
        out_ += "> ";
        Sentence();
        // The line with a lone ">" ends the first paragraph inside the quote, so the nested quote
        // starts as a block of its own.
        out_ += "\n>\n> > nested ";
        Sentence();
        out_ += "\n\n";
    }

    void Table()
    {
        out_ += "| Name | Size | Notes |\n|:-----|-----:|:-----:|\n";
        const std::size_t rows = 3 + random_.Below(8);
        for (std::size_t i = 0; i < rows; ++i) {
            out_ += "| item ";
            out_ += std::to_string(i);
            out_ += " | ";
            out_ += std::to_string(random_.Below(100000));
            out_ += " | ";
            out_ += kWords[random_.Below(kWords.size())];
            out_ += " ~~old~~ |\n";
        }
        out_ += '\n';
    }

    void Code()
    {
        out_ += "```cpp\n";
        const std::size_t lines = 3 + random_.Below(12);
        for (std::size_t i = 0; i < lines; ++i) {
            out_ += "    auto value_";
            out_ += std::to_string(i);
            // The quotes and angle brackets give the renderer characters to escape inside code.
            out_ += " = Compute(\"<text>\", ";
            out_ += std::to_string(random_.Below(1000));
            out_ += ");\n";
        }
        out_ += "```\n\n";
    }

    // Mostly prose, as in real notes and documentation, with every other construct mixed in.
    void Block()
    {
        switch (random_.Below(20)) {
        case 0:
        case 1: Heading(); break;
        case 2:
        case 3: List(); break;
        case 4: Quote(); break;
        case 5: Table(); break;
        case 6:
        case 7: Code(); break;
        case 8: out_ += "$$\n\\int_0^1 x^2 \\, dx\n$$\n\n"; break;
        // Draws 9 to 19 land here, so 11 blocks in 20 are paragraphs.
        default: Paragraph();
        }
    }

private:
    std::string& out_;
    Random random_;
    std::size_t headings_ = 0;
};

}  // namespace

std::string GenerateCorpus(std::size_t size)
{
    std::string corpus;
    // The last block usually runs past `size`; the extra room spares a reallocation, and a longer
    // overrun just grows the string.
    corpus.reserve(size + 4096);
    Writer writer(corpus);
    while (corpus.size() < size) writer.Block();
    // Cut back to the last block boundary within the size and fill the rest with an ASCII paragraph.
    std::size_t cut = corpus.rfind("\n\n", size >= 2 ? size - 2 : 0);
    // Keeps the blank line that was found. With size 100 and a blank line at 90 the cut is 92, and
    // the padding is seven "x" and a newline. Cutting there also avoids splitting a multi-byte
    // character or leaving a code fence open. With no boundary in range, the whole text is
    // padding.
    cut = cut == std::string::npos ? 0 : cut + 2;
    corpus.resize(cut);
    while (corpus.size() < size) corpus += corpus.size() + 1 == size ? '\n' : 'x';
    return corpus;
}

}  // namespace quillory::bench
