/*
 * Lays settings items out in equal columns and gives cards one action for mouse and keyboard.
 * SettingsGrid keeps its items in insertion order, and place() sets them all out again, row by
 * row, when a resize or refresh() yields another column count. SettingsClickable sends both kinds
 * of input through activate().
 */
#include "settings/settings_grid.h"

#include "reports/common/report_widgets.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace mesavo::ui {

QFrame* settingsPanel(QWidget* parent, const QString& name, int padding, int radius)
{
    auto* panel = reportPanel(parent, padding, radius);
    panel->setObjectName(name);
    // Matched by attribute, not by #name: names may hold a version such as 1.2.0, whose dots would
    // end an id selector.
    panel->setStyleSheet(QStringLiteral("QFrame[objectName=\"%1\"] { background: white; border: 1px solid #E9E1DC; border-radius: %2px; }")
                             .arg(name)
                             .arg(radius));
    return panel;
}

SettingsGrid::SettingsGrid(std::function<int(int)> columnsFor, int gap, QWidget* parent)
    : QWidget(parent), m_columnsFor(std::move(columnsFor)), m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(gap);
    m_grid->setVerticalSpacing(gap);
    // The count is at least 1 from here on, because addItem() divides by m_columns.
    place(std::max(1, m_columnsFor(0)));
}

void SettingsGrid::addItem(QWidget* item)
{
    item->setParent(this);
    // Equal columns whatever the items' own widths.
    auto policy = item->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    item->setSizePolicy(policy);
    // Taken before the append, so it is the new item's own index: with 3 columns, index 4 lands in
    // row 1, column 1.
    const int index = count();
    m_items.append(item);
    m_grid->addWidget(item, index / m_columns, index % m_columns);
}

void SettingsGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int wanted = std::max(1, m_columnsFor(event->size().width()));
    if (wanted != m_columns)
        place(wanted);
}

void SettingsGrid::refresh()
{
    const int wanted = std::max(1, m_columnsFor(width()));
    if (wanted != m_columns)
        place(wanted);
}

void SettingsGrid::place(int columns)
{
    for (auto* item : m_items)
        m_grid->removeWidget(item);
    // Runs over the old columns too: going from 4 to 2, columns 2 and 3 must drop to stretch 0 or
    // they would still take up width.
    for (int c = 0; c < std::max(columns, m_columns); ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    m_columns = columns;
    for (int i = 0; i < count(); ++i)
        m_grid->addWidget(m_items[i], i / columns, i % columns);
}

SettingsClickable::SettingsClickable(std::function<void()> action, QWidget* parent)
    : QFrame(parent), m_action(std::move(action))
{
    if (m_action) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
}

void SettingsClickable::activate()
{
    // The action may delete this card (the hub rebuilds): call a copy.
    if (auto action = m_action)
        action();
}

void SettingsClickable::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action) {
        // Nothing of this card may be touched after this call, hence the return before the base
        // handler.
        activate();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SettingsClickable::keyPressEvent(QKeyEvent* event)
{
    if (m_action && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace mesavo::ui
