#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory::standin {

// One report to the test: a JSON object whose "call" names what the program did, with the
// values it passed. Wide text goes out as UTF-8; text that is not valid UTF-16 is not expected
// from the program, and its lone surrogates go out as U+FFFD.
class Report {
public:
    explicit Report(std::string_view call);

    Report& Text(std::string_view name, const wchar_t* value);
    Report& Text(std::string_view name, std::string_view utf8);
    Report& Number(std::string_view name, std::int64_t value);
    Report& Real(std::string_view name, double value);
    Report& Flag(std::string_view name, bool value);
    Report& Null(std::string_view name);

    void Send();

private:
    void Name(std::string_view name);

    std::string json_;
};

std::string Utf8(const wchar_t* text);
std::wstring Wide(std::string_view utf8);

}  // namespace quillory::standin
