/*
 * Marks a push button as a chip through its variant property, and sets an icon only when one is
 * given.
 */
#include "kit/chip.h"

#include "kit/desktop_theme.h"
#include "kit/icon_label.h"

namespace mesavo::ui {

Chip::Chip(const QString& label, std::optional<MaterialIcon> icon, QWidget* parent) : QPushButton(label, parent)
{
    setProperty(variant::property, variant::chip);
    setCursor(Qt::PointingHandCursor);
    if (icon) {
        setIcon(makeIcon(*icon, theme::primary, 17));
        setIconSize(QSize(17, 17));
    }
}

} // namespace mesavo::ui
