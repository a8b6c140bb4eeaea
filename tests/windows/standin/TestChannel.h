#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quillory::standin {

// The stand-in's line to the test that drives it: a TCP connection to 127.0.0.1 on the port the
// test names in QUILLORY_STANDIN_PORT. A socket is what a Linux test process and a program under
// Wine can both reach. The test's commands arrive on a thread of their own and are posted to
// `window` as `message`, one heap string a line, for the UI thread to take; reports go out from
// the UI thread, one JSON object a line.
bool ConnectTestChannel(HWND window, UINT message);

// Sends one line; a lost test is not the program's business, so a failed send is dropped.
void SendReport(std::string_view json);

}  // namespace quillory::standin
