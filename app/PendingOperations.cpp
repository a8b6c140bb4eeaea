// Operations declared for callers that are not built yet. Each definition here moves to its own
// file when its subsystem lands, and this file goes away with the last of them.
#include "app/QuilloryApp.h"

namespace quillory {

void QuilloryApp::ApplyWindowTheme() {}

}  // namespace quillory
