// JSON string bodies: what AppendJsonString writes parses back, as a JSON string, to the text it was
// given; its length is JsonStringLength; and writing in place over the text's own buffer, as the
// page messages do, gives the same bytes.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf8Validation.h"
#include "fuzz/Require.h"
#include "protocol/JsonString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace quillory;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string body = "prefix";
    AppendJsonString(body, text);
    QUILLORY_REQUIRE(body.starts_with("prefix"));
    body.erase(0, 6);
    QUILLORY_REQUIRE(body.size() == JsonStringLength(text));

    // No control byte, and no line or paragraph separator, which end a line in JavaScript.
    for (const char byte : body) QUILLORY_REQUIRE(static_cast<unsigned char>(byte) >= 0x20);
    QUILLORY_REQUIRE(body.find("\xE2\x80\xA8") == std::string::npos && body.find("\xE2\x80\xA9") == std::string::npos);

    // The lowest legal start of the output, with the text at the end of the buffer.
    std::vector<char> buffer(body.size() + 1);
    const std::size_t textStart = buffer.size() - 1 - size;
    std::memcpy(buffer.data() + textStart, text.data(), size);
    char* end = WriteJsonString(std::string_view(buffer.data() + textStart, size), buffer.data());
    QUILLORY_REQUIRE(end == buffer.data() + body.size());
    QUILLORY_REQUIRE(std::string_view(buffer.data(), body.size()) == body);

    // Bytes of 0x80 and above pass through untouched, so only UTF-8 text makes a JSON string.
    if (!IsValidUtf8(text)) return 0;
    const nlohmann::json parsed = nlohmann::json::parse("\"" + body + "\"", nullptr, false);
    QUILLORY_REQUIRE(parsed.is_string() && parsed.get<std::string>() == text);
    return 0;
}
