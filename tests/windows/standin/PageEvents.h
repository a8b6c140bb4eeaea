#pragma once

#include <string>

namespace quillory::standin {

class StandInView;

// What the test, playing the page and the browser, makes happen in the current view. Each runs on
// the UI thread, from the loop, as the runtime raises its events.

// Lines: "message <hex of UTF-8>", "message-object", "resource <method> <hex of the URI>",
// "process-failed <kind>", "window minimize|restore|close|move|resize|end-session", "navigation <hex of the URI>",
// "new-window", "permission <kind>", "download".
void RunTestCommand(const std::string& line);

// Asks the program about a navigation, as the runtime does for every one, the program's own
// included, and reports whether it was cancelled.
void RaiseNavigationStarting(StandInView& view, const std::wstring& uri);

}  // namespace quillory::standin
