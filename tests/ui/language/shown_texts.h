#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace mesavo::ui::test {

// One text on screen and the widget that shows it ("settings-embedded > QLabel").
struct ShownText {
    QString text;
    QString where;
};

// Every text the visible part of a window shows: what painting it draws (labels, buttons, headers, painted
// rows and tiles, charts; a scroll area's whole content, not only the part in view), and what shows on
// hovering or opening (tooltips, combo items, menus, tabs, placeholders, item views' rows), with the
// window's title. Icon glyphs are left out.
QList<ShownText> shownTexts(QWidget* window);

} // namespace mesavo::ui::test
