/*
 * Builds a fixed-size tool button that shows an icon-font glyph and hands its clicks to a
 * callback. The colours are written into a style sheet string from the enabled state, so the
 * constructor and setTapEnabled both set that state first and restyle afterwards.
 */
#include "items/qty_button.h"

#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"

namespace mesavo::ui {

QtyButton::QtyButton(MaterialIcon icon, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QToolButton(parent)
{
    setFixedSize(34, 34);
    setText(glyph(icon));
    setFont(DesktopFonts::icon(18));
    setCursor(Qt::PointingHandCursor);
    setEnabled(enabled);
    connect(this, &QToolButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    restyle();
}

void QtyButton::setTapEnabled(bool enabled)
{
    setEnabled(enabled);
    restyle();
}

void QtyButton::restyle()
{
    const QColor tint = isEnabled() ? theme::primary : theme::outline;
    QColor back = tint;
    // A tenth of the tint's opacity; HexArgb below carries it into the style sheet.
    back.setAlphaF(isEnabled() ? 0.10 : 0.0);
    setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 9px; background: %1; color: %2; }")
                      .arg(isEnabled() ? back.name(QColor::HexArgb) : QStringLiteral("#EEEFF0"), tint.name()));
}

} // namespace mesavo::ui
