#pragma once

namespace quillory::standin {

// Reports every WM_COPYDATA that reaches a window of the calling thread, as it arrives: how many
// bytes and how many NUL-ended paths it carries. A later launch's hand-off is otherwise seen only
// through the tabs it opens, which may merge several messages into one opening.
void WatchHandOffs();

}  // namespace quillory::standin
