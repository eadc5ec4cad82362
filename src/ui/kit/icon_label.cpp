/*
 * Draws icon glyphs as text in the icon font, either once into a pixmap for a QIcon or on each
 * paint of an IconLabel. Both take the font from DesktopFonts at that moment, so a QIcon made
 * before the fonts load keeps what it drew.
 */
#include "kit/icon_label.h"

#include "kit/desktop_fonts.h"

#include <QGuiApplication>
#include <QPainter>
#include <QToolButton>
#include <QPixmap>

namespace mesavo::ui {

QIcon makeIcon(MaterialIcon icon, const QColor& color, int pixelSize)
{
    // At least double resolution, also without an application object: size 20 gives 40 x 40 device
    // pixels, or 60 x 60 at ratio 3.
    const qreal ratio = qMax<qreal>(2.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    // From here the painter works in logical pixels, so font and rectangle use pixelSize unscaled.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(DesktopFonts::icon(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(icon));
    painter.end();
    return QIcon(pixmap);
}

void setCalendarArrows(QWidget* calendar)
{
    // Object names QCalendarWidget gives its own buttons; one that isn't found is skipped.
    const std::pair<const char*, MaterialIcon> arrows[] = {{"qt_calendar_prevmonth", MaterialIcon::chevronLeft},
                                                           {"qt_calendar_nextmonth", MaterialIcon::chevronRight}};
    for (const auto& [name, icon] : arrows)
        if (auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(name))) {
            button->setIcon(makeIcon(icon, Qt::white, 20));
            button->setIconSize(QSize(20, 20));
        }
}

IconLabel::IconLabel(MaterialIcon icon, int pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_pixelSize(pixelSize), m_color(color)
{
    // Clicks pass through to the widget beneath, such as a button holding the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconLabel::setIcon(MaterialIcon icon)
{
    m_icon = icon;
    update();
}

void IconLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void IconLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(DesktopFonts::icon(m_pixelSize));
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignCenter, glyph(m_icon));
}

} // namespace mesavo::ui
