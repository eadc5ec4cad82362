#pragma once

#include "kit/desktop_customer_dialog.h"
#include "models/category.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;

namespace mesavo {
class AppState;
namespace catalog {
class ReorderListModel;
}
} // namespace mesavo

namespace mesavo::ui {

class CategoryReorderRow;

// The categories in the state's order: dragged by their handle into a new order, edited, and deleted by the
// bin or by a swipe towards the row's start, with an undo that outlives the dialog. Rebuilt from the state
// on every change; it keeps no copy of the categories.
class ReorderCategoriesDialog : public DesktopCustomerDialog {
    Q_OBJECT
public:
    ReorderCategoriesDialog(AppState& state, const AppLocalizations& l10n, QWidget* parent);
    ~ReorderCategoriesDialog() override;

    static QSize sizeFor(QSize window);
    catalog::ReorderListModel* model() const { return m_model; }
    AppState& state() const { return m_state; }
    const AppLocalizations& l10n() const { return m_l10n; }
    QList<CategoryReorderRow*> rows() const { return m_rows; }
    void rebuild();
    QCoro::Task<> deleteCategory(Category category);

    // Row drags, in the list's coordinates.
    void dragStarted(CategoryReorderRow* row);
    void dragMoved(int y);
    void dragFinished(int y);

private:
    ReorderCategoriesDialog(AppState& state, const AppLocalizations& l10n, QWidget* parent, QWidget* body, QWidget* footer);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    catalog::ReorderListModel* m_model;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QFrame* m_dropLine;
    QList<CategoryReorderRow*> m_rows;
    CategoryReorderRow* m_dragged = nullptr;
    quint64 m_listener = 0;
    bool m_rebuildQueued = false;
};

// One category's row: handle, position, name, edit and delete; it slides towards its start when swiped.
class CategoryReorderRow : public QFrame {
    Q_OBJECT
public:
    CategoryReorderRow(const Category& category, int position, ReorderCategoriesDialog* dialog, QWidget* parent);
    const Category& category() const { return m_category; }
    int swipeOffset() const { return m_offset; }
    void setSwipeOffset(int offset);

Q_SIGNALS:
    void swiped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Category m_category;
    ReorderCategoriesDialog* m_dialog;
    QWidget* m_front;
    QWidget* m_handle;
    int m_pressX = -1;
    int m_offset = 0;
    bool m_handleDrag = false;
};

ReorderCategoriesDialog* showReorderCategoriesDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n);

} // namespace mesavo::ui
