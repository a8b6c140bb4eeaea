// Sockets must be declared before <windows.h>, which declares an older version of them.
// clang-format off
#include <winsock2.h>
#include "tests/windows/standin/TestChannel.h"
// clang-format on

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace quillory::standin {

namespace {

SOCKET channel = INVALID_SOCKET;
std::mutex sending;

// Reads lines until the test goes away; each line becomes a posted message the UI thread owns.
void ReadCommands(SOCKET socket, HWND window, UINT message)
{
    std::string pending;
    char buffer[65536];
    for (;;) {
        const int got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            auto* line = new std::string(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (!::PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(line))) delete line;
        }
    }
}

}  // namespace

bool ConnectTestChannel(HWND window, UINT message)
{
    if (channel != INVALID_SOCKET) return true;
    const char* port = std::getenv("QUILLORY_STANDIN_PORT");
    if (port == nullptr) return false;
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(static_cast<u_short>(std::atoi(port)));
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(socket);
        return false;
    }
    channel = socket;
    // The reader lives as long as the process; its end is the process's.
    std::thread(ReadCommands, socket, window, message).detach();
    return true;
}

void SendReport(std::string_view json)
{
    const std::lock_guard lock(sending);
    if (channel == INVALID_SOCKET) return;
    std::string line(json);
    line.push_back('\n');
    std::size_t sent = 0;
    while (sent < line.size()) {
        const int wrote = ::send(channel, line.data() + sent, static_cast<int>(line.size() - sent), 0);
        if (wrote <= 0) return;
        sent += static_cast<std::size_t>(wrote);
    }
}

}  // namespace quillory::standin
