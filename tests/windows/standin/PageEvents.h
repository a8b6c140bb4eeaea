#pragma once

#include <string>

namespace quillory::standin {

// What the test, playing the page and the browser, makes happen in the current view. Each runs on
// the UI thread, from the loop, as the runtime raises its events.

// Lines: "message <hex of UTF-8>", "message-object", "resource <method> <hex of the URI>",
// "process-failed <kind>", "window minimize|restore|close|move".
void RunTestCommand(const std::string& line);

}  // namespace quillory::standin
