/*
 * Builds one JSON object as text, field by field, and hands it to the test channel. The
 * constructor opens the object with "call", each adder appends a comma, an escaped name and a
 * value, and Send closes the brace, so a report is sent once and takes no fields afterwards.
 */
#include "tests/windows/standin/Report.h"

#include <cstdio>

#include "tests/windows/standin/TestChannel.h"

namespace quillory::standin {

namespace {

void AppendEscaped(std::string& json, std::string_view text)
{
    json.push_back('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json.push_back('\\');
            json.push_back(c);
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            json += escape;
        } else {
            json.push_back(c);
        }
    }
    json.push_back('"');
}

}  // namespace

std::string Utf8(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0') return std::string();
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
    // The length of -1 made the count include the terminator: "ab" needs 3 bytes and is cut back
    // to 2.
    utf8.resize(static_cast<std::size_t>(bytes - 1));
    return utf8;
}

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty()) return std::wstring();
    // The explicit length leaves out a terminator, and a NUL inside the text survives.
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    return wide;
}

Report::Report(std::string_view call)
{
    json_ = "{\"call\":";
    AppendEscaped(json_, call);
}

void Report::Name(std::string_view name)
{
    json_.push_back(',');
    AppendEscaped(json_, name);
    json_.push_back(':');
}

Report& Report::Text(std::string_view name, const wchar_t* value)
{
    // A null pointer is reported as null and stays distinct from an empty string.
    if (value == nullptr) return Null(name);
    return Text(name, Utf8(value));
}

Report& Report::Text(std::string_view name, std::string_view utf8)
{
    Name(name);
    AppendEscaped(json_, utf8);
    return *this;
}

Report& Report::Number(std::string_view name, std::int64_t value)
{
    Name(name);
    json_ += std::to_string(value);
    return *this;
}

Report& Report::Real(std::string_view name, double value)
{
    Name(name);
    char text[32];
    // Seventeen significant digits let a finite double be read back exactly; 0.1 goes out as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    json_ += text;
    return *this;
}

Report& Report::Flag(std::string_view name, bool value)
{
    Name(name);
    json_ += value ? "true" : "false";
    return *this;
}

Report& Report::Null(std::string_view name)
{
    Name(name);
    json_ += "null";
    return *this;
}

void Report::Send()
{
    json_.push_back('}');
    SendReport(json_);
}

}  // namespace quillory::standin
