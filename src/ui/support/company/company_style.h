#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace mesavo::ui::company_style {

// The company account screens' colours.
inline const QColor kBrand{0xB9, 0x4C, 0x2D};
inline const QColor kInk{0x2B, 0x23, 0x20};
inline const QColor kMuted{0x73, 0x6A, 0x66};

// A plain-text, wrapping label in the given size, weight and colour; account texts are never read as markup.
QLabel* label(const QString& text, int size, int weight, const QColor& color, QWidget* parent);

} // namespace mesavo::ui::company_style
