/*
 * Turns icon-font code points into MaterialIcon constants, so they can be passed to IconLabel and
 * makeIcon just like the shared list's own values.
 */
#pragma once

#include "kit/material_icon.h"

// Glyphs only the waiters' network screens use, kept here so the shared icon list stays short.
namespace mesavo::ui::server_icons {

// The values lie in Unicode's private use area, U+E000 to U+F8FF, where a number has a shape only
// through the icon font that draws it. The compiler checks neither the glyph nor its name, so a
// new entry has to be looked at on screen.
constexpr MaterialIcon stop = static_cast<MaterialIcon>(0xe047);
constexpr MaterialIcon playArrow = static_cast<MaterialIcon>(0xe037);
constexpr MaterialIcon cable = static_cast<MaterialIcon>(0xefe6);
constexpr MaterialIcon terminal = static_cast<MaterialIcon>(0xeb8e);
constexpr MaterialIcon shield = static_cast<MaterialIcon>(0xe9e0);
constexpr MaterialIcon networkCheck = static_cast<MaterialIcon>(0xe640);
constexpr MaterialIcon settingsEthernet = static_cast<MaterialIcon>(0xe8be);
// Shown by the team dialog while the server runs; wifiTetheringOff takes its place otherwise.
constexpr MaterialIcon wifiTethering = static_cast<MaterialIcon>(0xe1e2);
constexpr MaterialIcon wifiTetheringOff = static_cast<MaterialIcon>(0xf087);
constexpr MaterialIcon groups = static_cast<MaterialIcon>(0xf233);
constexpr MaterialIcon computer = static_cast<MaterialIcon>(0xe30a);
constexpr MaterialIcon expandMore = static_cast<MaterialIcon>(0xe5cf);
constexpr MaterialIcon expandLess = static_cast<MaterialIcon>(0xe5ce);
constexpr MaterialIcon phoneAndroid = static_cast<MaterialIcon>(0xe324);
constexpr MaterialIcon antenna = static_cast<MaterialIcon>(0xe8bf);
constexpr MaterialIcon cleaning = static_cast<MaterialIcon>(0xf0ff);
constexpr MaterialIcon pin = static_cast<MaterialIcon>(0xf045);
constexpr MaterialIcon wifiFind = static_cast<MaterialIcon>(0xe8a9); // perm_scan_wifi
constexpr MaterialIcon hourglassTop = static_cast<MaterialIcon>(0xea5b);
constexpr MaterialIcon arrowRight = static_cast<MaterialIcon>(0xe5da);
constexpr MaterialIcon verifiedUser = static_cast<MaterialIcon>(0xe8e8);

} // namespace mesavo::ui::server_icons
