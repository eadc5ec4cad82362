#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>

class QGridLayout;

namespace mesavo::ui {

// A white bordered panel under its own object name (tests find it by that name), with the report panels' look.
QFrame* settingsPanel(QWidget* parent, const QString& name, int padding = 16, int radius = 14);

// Items in rows of equal columns, the column count a function of the grid's own width; the items are
// placed again only when that count changes.
class SettingsGrid : public QWidget {
    Q_OBJECT
public:
    SettingsGrid(std::function<int(int width)> columnsFor, int gap, QWidget* parent = nullptr);
    void addItem(QWidget* item);
    int columns() const { return m_columns; }
    int count() const { return static_cast<int>(m_items.size()); }
    // Asks the column function again (when it reads another widget's width).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place(int columns);

    std::function<int(int)> m_columnsFor;
    QGridLayout* m_grid;
    QList<QWidget*> m_items;
    int m_columns = 0;
};

// A card or row that runs its action on a click, Enter or Space.
class SettingsClickable : public QFrame {
    Q_OBJECT
public:
    SettingsClickable(std::function<void()> action, QWidget* parent = nullptr);
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_action;
};

} // namespace mesavo::ui
