#pragma once

#include <QString>

namespace tarn {

// What the login dialog asks for and hands back: the user's name, the password (never logged
// or shown) and whether the name is to be remembered. A plain value, free of widgets, so the
// connection code can use it without the dialog.
struct TLoginAnswer { QString UserName; QString Password; bool RememberName = false; };

} // namespace tarn
