#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The exact text the page receives for the messages that tab and refresh tests expect. Paths and
// HTML are given already escaped, as they appear inside the JSON.
namespace quillory::testing {

inline std::string DocumentMessage(std::uint32_t tabId, std::string_view name, std::string_view path,
                                   std::uint32_t folderId, std::uint64_t sourceBytes, std::string_view html)
{
    return R"({"type":"document","tabId":)" + std::to_string(tabId) + R"(,"theme":"system","fileName":")" +
           std::string(name) + R"(","path":")" + std::string(path) + R"(","documentBaseUrl":"https://d)" +
           std::to_string(folderId) + R"(.docs.quillory.invalid/","sourceBytes":)" + std::to_string(sourceBytes) +
           R"(,"hasMermaid":false,"html":")" + std::string(html) + R"("})";
}

inline std::string ErrorMessage(std::uint32_t tabId, std::string_view name, std::string_view path,
                                std::string_view message)
{
    return R"({"type":"error","tabId":)" + std::to_string(tabId) + R"(,"theme":"system","fileName":")" +
           std::string(name) + R"(","path":")" + std::string(path) + R"(","message":")" + std::string(message) +
           R"("})";
}

inline std::string WarningMessage(std::string_view message)
{
    return R"({"type":"status","tone":"warning","message":")" + std::string(message) + R"("})";
}

}  // namespace quillory::testing
