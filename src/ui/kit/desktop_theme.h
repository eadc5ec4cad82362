#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace mesavo::ui {

// The program's one light theme. Widgets take their look from the style sheet through the properties
// below; colours that painting code needs are here.
namespace theme {
inline const QColor primary{0xB9, 0x4C, 0x2D};
inline const QColor primaryDark{0x8B, 0x39, 0x21};
inline const QColor secondary{0xDE, 0x7A, 0x56};
inline const QColor error{0xD3, 0x2F, 0x2F};
inline const QColor surface{0xFF, 0xFF, 0xFF};
inline const QColor onSurface{0x21, 0x21, 0x21};
inline const QColor outline{0x9E, 0x9E, 0x9E};
inline const QColor pageBackground{0xF3, 0xF5, 0xF6};
inline const QColor border{0xDD, 0xE2, 0xE4};
inline const QColor mutedText{0x74, 0x7B, 0x87};
inline const QColor ink{0x20, 0x28, 0x2C}; // titles of the desktop top bar
inline const QColor badgeBackground{0xFF, 0xEF, 0xE7};
inline const QColor badgeIcon{0xCA, 0x46, 0x19};
} // namespace theme

// Values of the "variant" property that the style sheet knows, for QPushButton and QToolButton.
namespace variant {
inline constexpr const char* property = "variant";
inline constexpr const char* filled = "filled";
inline constexpr const char* outlined = "outlined";
inline constexpr const char* text = "text";
inline constexpr const char* icon = "icon";
inline constexpr const char* chip = "chip";
} // namespace variant

// Values of the "textRole" property for QLabel.
namespace textRole {
inline constexpr const char* property = "textRole";
inline constexpr const char* headline = "headline"; // 22 bold title face
inline constexpr const char* title = "title";       // 18 semi-bold title face
inline constexpr const char* subtitle = "subtitle"; // 14 semi-bold title face
inline constexpr const char* body = "body";         // 14 body face
inline constexpr const char* caption = "caption";   // 12 muted
inline constexpr const char* sectionTitle = "sectionTitle";
} // namespace textRole

QString desktopStyleSheet();
// Rules for the drop-down of a combo box whose sheet gives it its own border or background. Without them the
// style sheet engine draws the arrow as a bevelled button, a dark square at the box's right edge.
QString boxedComboBoxRules();
// Fonts, palette and the style sheet for the whole application.
void applyDesktopTheme(QApplication& app);

} // namespace mesavo::ui
