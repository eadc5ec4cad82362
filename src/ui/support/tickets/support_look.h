#pragma once

// The support screens' shared colours and pieces. Every text that may come from the cloud is shown as plain
// text.

#include "kit/material_icon.h"

#include <QColor>
#include <QString>
#include <optional>

class QLabel;
class QWidget;

namespace mesavo::ui::support_look {

inline const QColor kBrand{0xB9, 0x4C, 0x2D};
inline const QColor kPage{0xF7, 0xF0, 0xEB};
inline const QColor kInk{0x2D, 0x1A, 0x12};
inline const QColor kMuted{0x8A, 0x8A, 0x8E};
inline const QColor kError{0xC6, 0x28, 0x28};

// A plain-text label in the given size, weight and colour; wrapping unless told otherwise.
QLabel* label(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = true);
// A pill: the colour on a tint of itself (alpha 0..255), an optional icon.
QWidget* pill(const QString& text, const QColor& color, int tintAlpha, QWidget* parent,
              std::optional<MaterialIcon> icon = std::nullopt, std::optional<QColor> background = std::nullopt,
              std::optional<QColor> border = std::nullopt);
// "rgba(r, g, b, a)" for style sheets.
QString rgba(const QColor& color, int alpha);

} // namespace mesavo::ui::support_look
