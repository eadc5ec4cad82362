#pragma once

#include "kit/material_icon.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

namespace mesavo::ui {

// An icon glyph drawn at a size and colour, for buttons, menus and fields.
QIcon makeIcon(MaterialIcon icon, const QColor& color, int pixelSize = 20);

// A calendar's month arrows as white chevrons on its coloured bar, instead of the platform's arrows.
void setCalendarArrows(QWidget* calendar);

// One icon glyph as a widget, square, centred in its rectangle.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(MaterialIcon icon, int pixelSize, const QColor& color, QWidget* parent = nullptr);

    MaterialIcon icon() const { return m_icon; }
    void setIcon(MaterialIcon icon);
    void setColor(const QColor& color);
    QSize sizeHint() const override { return {m_pixelSize, m_pixelSize}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MaterialIcon m_icon;
    int m_pixelSize;
    QColor m_color;
};

} // namespace mesavo::ui
