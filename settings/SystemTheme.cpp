/*
 * Answers from the platform's user object and keeps no copy.
 */
#include "settings/SystemTheme.h"

namespace quillory {

bool SystemUsesDarkTheme(const UserSystem& user) { return user.PrefersDarkColours(); }

}  // namespace quillory
