/*
 * Shows the catalog's categories as rows in a modal dialog where they can be dragged into a new
 * order, edited or deleted. Each row turns mouse input into calls on the dialog: its handle
 * reports a vertical drag, a swipe to the left asks for deletion. The dialog passes a finished
 * drag to its list model, whose moved signal starts the reorder in the shared state. When the
 * state notifies its listeners, a queued rebuild() recreates the rows from the state's categories.
 * Rows, model ids and categories must stay in the same order, because a drag is passed on as plain
 * indexes.
 */
#include "catalog/categories/reorder_categories_dialog.h"

#include "catalog/categories/category_dialogs.h"
#include "catalog/category_rules.h"
#include "catalog/reorder_list_model.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace mesavo::ui {

namespace reorder_categories_detail {

// Every row has this height, so with the list's spacing of 8 the row tops lie 64 apart: 0, 64,
// 128.
constexpr int kCategoryRowHeight = 56;

QWidget* buildReorderHint(const AppLocalizations& l10n, QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("category-reorder-hint"));
    // The selector names the box because QLabel is a QFrame too; an unqualified rule would also
    // paint the background on the labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#category-reorder-hint { background: %1; border-radius: 10px; }")
                           .arg(theme::badgeBackground.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconLabel(MaterialIcon::info, 20, theme::badgeIcon, box), 0, Qt::AlignTop);
    auto* text = new QLabel(l10n.categoryReorderDesktopHint(), box);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return box;
}

// Only a count of exactly 1 takes the singular noun; 0 takes the plural.
QString reorderSubtitleFor(const AppLocalizations& l10n, int count)
{
    return l10n.categoryCountLabel(count, count == 1 ? l10n.categorySingular() : l10n.categories());
}

} // namespace reorder_categories_detail

using namespace reorder_categories_detail;

// Leaves 48 pixels of the window free in each direction, up to a cap of 820 by 740. A window of
// 1280 by 800 gives min(1232, 820) by min(752, 740), so 820 by 740; one of 800 by 600 gives 752 by
// 552. The lower bound of 0 keeps a window narrower than 48 from producing a negative size.
QSize ReorderCategoriesDialog::sizeFor(QSize window)
{
    return {std::clamp(window.width() - 48, 0, 820), std::clamp(window.height() - 48, 0, 740)};
}

// Runs while the base class is still being initialised, so it is a free function that works from
// its arguments and touches no member of the dialog. Without a parent it sizes for a 1280 by 800
// window.
static DesktopCustomerDialog::Options reorderDialogOptions(const AppLocalizations& l10n, AppState& state, QWidget* parent,
                                                           QWidget* body, QWidget* footer)
{
    DesktopCustomerDialog::Options options;
    options.title = l10n.reorderCategoriesTitle();
    options.subtitle = reorderSubtitleFor(l10n, int(state.categories().size()));
    options.icon = MaterialIcon::dragHandle;
    options.body = body;
    options.footer = footer;
    const QSize size = ReorderCategoriesDialog::sizeFor(parent && parent->window() ? parent->window()->size() : QSize(1280, 800));
    options.width = size.width();
    options.height = size.height();
    options.canClose = true;
    return options;
}

// Delegates so that body and footer exist before the base class is built: the options hand them to
// the base, and the other constructor then fills the same two widgets.
ReorderCategoriesDialog::ReorderCategoriesDialog(AppState& state, const AppLocalizations& l10n, QWidget* parent)
    : ReorderCategoriesDialog(state, l10n, parent, new QWidget, new QWidget)
{
}

ReorderCategoriesDialog::ReorderCategoriesDialog(AppState& state, const AppLocalizations& l10n, QWidget* parent,
                                                 QWidget* body, QWidget* footer)
    : DesktopCustomerDialog(l10n, reorderDialogOptions(l10n, state, parent, body, footer), parent), m_state(state),
      m_l10n(l10n), m_model(new catalog::ReorderListModel(this))
{
    setObjectName(QStringLiteral("category-reorder-dialog"));
    // A deletion's undo must be reachable while this modal dialog is open, and outlive it.
    SnackbarHost::install(this)->passOnWhenRootHides();
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addWidget(buildReorderHint(l10n, body));
    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("category-reorder-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new QWidget(scroll);
    m_list->setObjectName(QStringLiteral("category-reorder-list"));
    m_listLayout = new QVBoxLayout(m_list);
    // The bottom margin leaves room for the drop line below the last row, which takes the pixels
    // from 3 to 5 past that row's bottom edge.
    m_listLayout->setContentsMargins(0, 0, 0, 12);
    m_listLayout->setSpacing(8);
    // The stretch stays the last item and takes the spare height, so a few rows gather at the top;
    // rebuild() inserts rows in front of it.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    v->addWidget(scroll, 1);
    // A child of the list but not in its layout: dragMoved() places it by hand in the same
    // coordinates as the rows.
    m_dropLine = new QFrame(m_list);
    m_dropLine->setFixedHeight(3);
    m_dropLine->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(theme::primary.name()));
    m_dropLine->hide();

    auto* f = new QHBoxLayout(footer);
    f->setContentsMargins(0, 0, 0, 0);
    f->addStretch(1);
    auto* close = new QPushButton(l10n.close(), footer);
    close->setObjectName(QStringLiteral("category-reorder-close"));
    close->setProperty(variant::property, variant::filled);
    f->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // The model has already taken the new order when this runs; the state is told afterwards, in a
    // detached task.
    connect(m_model, &catalog::ReorderListModel::moved, this, [this](int oldIndex, int newIndex) {
        startDetached(m_state.catalog().reorderCategory(oldIndex, newIndex), "[ReorderCategories] reorder");
    });
    // Several notifications before the event loop runs again lead to one rebuild. Queuing it also
    // keeps rows from being replaced in the middle of the call that changed the state. The dialog
    // is the context object, so a pending call is dropped when the dialog is destroyed.
    m_listener = m_state.addListener([self = QPointer<ReorderCategoriesDialog>(this)] {
        if (!self || self->m_rebuildQueued)
            return;
        self->m_rebuildQueued = true;
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                // Cleared before rebuilding, so a notification that arrives during rebuild()
                // queues another pass instead of being lost.
                self->m_rebuildQueued = false;
                self->rebuild();
            },
            Qt::QueuedConnection);
    });
    rebuild();
}

ReorderCategoriesDialog::~ReorderCategoriesDialog() { m_state.removeListener(m_listener); }

// Recreates all rows from the state's current categories and ends any drag in progress, since
// m_dragged points to a row about to go. Swipe offsets are lost as well, because the new rows
// start afresh.
void ReorderCategoriesDialog::rebuild()
{
    m_dragged = nullptr;
    m_dropLine->hide();
    for (auto* row : m_rows) {
        m_listLayout->removeWidget(row);
        row->hide();
        // Deletion is deferred because dragFinished() can call this from inside the row's own
        // event filter, which still has to return.
        row->deleteLater();
    }
    m_rows.clear();
    QStringList ids;
    const auto& categories = m_state.categories();
    for (int i = 0; i < categories.size(); ++i) {
        auto* row = new CategoryReorderRow(categories[i], i + 1, this, m_list);
        // The category is captured by value, so the deletion does not depend on the row or on the
        // state's list staying as they are.
        connect(row, &CategoryReorderRow::swiped, this,
                [this, category = categories[i]] { startDetached(deleteCategory(category), "[ReorderCategories] swipe"); });
        m_listLayout->insertWidget(i, row);
        m_rows.append(row);
        ids.append(categories[i].id);
    }
    // Sets the model to the same order as m_rows; drag indexes are looked up in m_rows and then
    // applied to the model.
    m_model->setIds(ids);
    if (auto* subtitle = findChild<QLabel*>(QStringLiteral("desktop-dialog-subtitle")))
        subtitle->setText(reorderSubtitleFor(m_l10n, int(categories.size())));
}

void ReorderCategoriesDialog::dragStarted(CategoryReorderRow* row)
{
    m_dragged = row;
    row->setProperty("dragging", true);
    row->setStyleSheet(row->styleSheet()); // re-polish for the lifted look
}

// Takes y in the list's coordinates. The rows keep their places during a drag, so their centres,
// the dragged row's included, are those of the current order.
void ReorderCategoriesDialog::dragMoved(int y)
{
    if (!m_dragged)
        return;
    QList<int> centres;
    for (auto* row : m_rows)
        centres.append(row->geometry().center().y());
    const int destination = catalog::ReorderListModel::dropDestination(centres, y);
    // A destination is a gap: index i lies above row i, and the row count lies below the last row.
    // With rows at 0 and 64, destination 1 puts the line at 59 to 61, within the gap of 56 to 63.
    // Destination 0 would give -5 and is raised to 0 below.
    const int lineY = destination < m_rows.size() ? m_rows[destination]->geometry().top() - 5
                                                  : (m_rows.isEmpty() ? 0 : m_rows.last()->geometry().bottom() + 3);
    m_dropLine->setGeometry(0, std::max(0, lineY), m_list->width(), 3);
    m_dropLine->setVisible(catalog::ReorderListModel::isMove(int(m_rows.indexOf(m_dragged)), destination, int(m_rows.size())));
    // Rows created after the line are stacked above it, so it has to be raised to be seen.
    m_dropLine->raise();
}

// Does nothing more than hide the line if a rebuild ended the drag before the button was released.
void ReorderCategoriesDialog::dragFinished(int y)
{
    m_dropLine->hide();
    if (!m_dragged)
        return;
    const int oldIndex = int(m_rows.indexOf(m_dragged));
    m_dragged = nullptr;
    QList<int> centres;
    for (auto* row : m_rows)
        centres.append(row->geometry().center().y());
    const int destination = catalog::ReorderListModel::dropDestination(centres, y);
    // A move that succeeds is not redrawn here; new rows come with the rebuild that a state
    // notification queues.
    if (!m_model->moveRows(QModelIndex(), oldIndex, 1, QModelIndex(), destination))
        rebuild(); // dropped in place: the lifted row settles back
}

// Reached from both the swipe and the delete button. The category is taken by value so that the
// coroutine keeps its own copy across each wait. The dialog deletes itself on closing and may be
// gone after a wait, so self is checked before any member is used.
QCoro::Task<> ReorderCategoriesDialog::deleteCategory(Category category)
{
    QPointer<ReorderCategoriesDialog> self(this);
    // Local references to the state and texts spare later steps from reaching them through the
    // dialog.
    AppState& state = m_state;
    const AppLocalizations& l10n = m_l10n;
    auto asking = askToConfirm(this, l10n.deleteCategoryTitle(), l10n.deleteCategoryConfirm(category.name), l10n.cancel(),
                               l10n.delete_());
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    if (!confirmed) {
        // All rows are reset because the request does not say which row was swiped, and a rebuild
        // may have replaced it during the question.
        for (auto* row : m_rows)
            row->setSwipeOffset(0);
        co_return;
    }
    // Counted before the removal, as the message reports how many products went with the category.
    const int count = catalog::CategoryRules::ownProductCount(state.products(), category.id);
    auto removing = state.catalog().removeCategory(category);
    co_await std::move(removing);
    if (!self)
        co_return;
    // Captures the state and not the dialog, because the snackbar can outlive the dialog.
    auto undo = [&state] { startDetached(state.catalog().undoLastDeletedCategory(), "[ReorderCategories] undo"); };
    showSnackbar(this, SnackbarRequest(l10n.categoryProductsRemoved(category.name, count), l10n.undo(), undo)
                           .lastingUntilDismissed());
}

// Stacks two panels: a red one with the delete icon behind, and a front one with the content that
// slides left to uncover it. Neither is in a layout of the row, so resizeEvent() and
// setSwipeOffset() set their geometry.
CategoryReorderRow::CategoryReorderRow(const Category& category, int position, ReorderCategoriesDialog* dialog, QWidget* parent)
    : QFrame(parent), m_category(category), m_dialog(dialog)
{
    setObjectName(QStringLiteral("category-row-") + category.id);
    setFixedHeight(kCategoryRowHeight);
    auto* back = new QFrame(this);
    back->setObjectName(QStringLiteral("swipeBack"));
    back->setStyleSheet(QStringLiteral("QFrame#swipeBack { background: %1; border-radius: 12px; }").arg(theme::error.name()));
    auto* backRow = new QHBoxLayout(back);
    backRow->setContentsMargins(16, 0, 20, 0);
    backRow->addStretch(1);
    backRow->addWidget(new IconLabel(MaterialIcon::deleteOutline, 24, Qt::white, back));

    m_front = new QFrame(this);
    m_front->setObjectName(QStringLiteral("rowFront"));
    m_front->setStyleSheet(QStringLiteral("QFrame#rowFront { background: white; border: 1px solid %1; border-radius: 12px; }")
                               .arg(theme::border.name()));
    auto* row = new QHBoxLayout(m_front);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);
    m_handle = new IconLabel(MaterialIcon::dragHandle, 24, theme::mutedText, m_front);
    m_handle->setObjectName(QStringLiteral("category-row-handle-") + category.id);
    m_handle->setCursor(Qt::OpenHandCursor);
    m_handle->setFixedSize(32, 40);
    // Icon labels let presses through to what is under them; this one is the drag's grip.
    m_handle->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // The row watches the handle's mouse events itself, which keeps a drag by the handle apart
    // from a swipe on the rest of the row.
    m_handle->installEventFilter(this);
    row->addWidget(m_handle);
    auto* badge = new QLabel(QString::number(position), m_front);
    badge->setObjectName(QStringLiteral("category-row-position-") + category.id);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px; font-weight: 600;")
                             .arg(theme::badgeBackground.name(), theme::badgeIcon.name()));
    row->addWidget(badge);
    auto* name = new QLabel(category.name, m_front);
    name->setObjectName(QStringLiteral("category-row-name-") + category.id);
    // Names are user data, so text that looks like markup is shown as typed.
    name->setTextFormat(Qt::PlainText);
    name->setProperty(textRole::property, textRole::subtitle);
    name->setMinimumWidth(40);
    // The ignored width hint lets a long name be cut off instead of widening the row and pushing
    // the buttons out of view.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    auto* edit = new QToolButton(m_front);
    edit->setObjectName(QStringLiteral("category-row-edit-") + category.id);
    edit->setIcon(makeIcon(MaterialIcon::edit, theme::mutedText, 20));
    edit->setToolTip(dialog->l10n().edit());
    edit->setAutoRaise(true);
    auto* remove = new QToolButton(m_front);
    remove->setObjectName(QStringLiteral("category-row-delete-") + category.id);
    remove->setIcon(makeIcon(MaterialIcon::deleteOutline, theme::error, 20));
    remove->setToolTip(dialog->l10n().delete_());
    remove->setAutoRaise(true);
    row->addWidget(edit);
    row->addWidget(remove);
    // The dialog is the context and the category a copy, so nothing here refers to the row once a
    // rebuild has deleted it.
    connect(remove, &QToolButton::clicked, dialog,
            [dialog, category] { startDetached(dialog->deleteCategory(category), "[ReorderCategories] delete"); });
    connect(edit, &QToolButton::clicked, dialog, [dialog, category] {
        showEditCategoryDialog(dialog, dialog->state(), dialog->l10n(), category);
    });
    m_front->raise();
}

void CategoryReorderRow::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (auto* back = findChild<QFrame*>(QStringLiteral("swipeBack")))
        back->setGeometry(rect());
    // Uses the current offset, so a resize in the middle of a swipe does not snap the front panel
    // back.
    m_front->setGeometry(m_offset, 0, width(), height());
}

void CategoryReorderRow::setSwipeOffset(int offset)
{
    // Offsets run from 0 leftwards: a pull of 50 to the right becomes 0, one of 80 to the left
    // stays -80.
    m_offset = std::min(0, offset);
    if (auto* back = findChild<QFrame*>(QStringLiteral("swipeBack")))
        back->setVisible(m_offset != 0);
    m_front->setGeometry(m_offset, 0, width(), height());
}

// Turns presses on the handle into the dialog's drag calls: one start, any number of moves, one
// finish. Returning true stops the event there, so the press does not also begin a swipe.
bool CategoryReorderRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_handle)
        return QFrame::eventFilter(watched, event);
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    // Move events carry no button of their own, so they pass this test; m_handleDrag decides
    // whether they belong to a drag.
    if (!mouse || mouse->button() == Qt::RightButton)
        return false;
    // Mapped to the list, the row's parent, so y compares directly with row geometry however far
    // the list is scrolled.
    const int y = m_handle->mapTo(parentWidget(), mouse->position().toPoint()).y();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_handleDrag = true;
        m_dialog->dragStarted(this);
        return true;
    case QEvent::MouseMove:
        if (m_handleDrag)
            m_dialog->dragMoved(y);
        return m_handleDrag;
    case QEvent::MouseButtonRelease:
        if (!m_handleDrag)
            return false;
        m_handleDrag = false;
        m_dialog->dragFinished(y);
        return true;
    default:
        return false;
    }
}

void CategoryReorderRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressX = int(event->position().x());
    QFrame::mousePressEvent(event);
}

void CategoryReorderRow::mouseMoveEvent(QMouseEvent* event)
{
    // A negative m_pressX means no swipe is under way. Only the front panel moves, so the row's
    // own x stays a fixed origin: pressed at 300 and now at 220 gives -80.
    if (m_pressX >= 0) // right to left only: the row's end towards its start
        setSwipeOffset(int(event->position().x()) - m_pressX);
    QFrame::mouseMoveEvent(event);
}

void CategoryReorderRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressX >= 0) {
        m_pressX = -1;
        // The swipe must pass half the width: a row 700 wide needs at least 351 pixels. The front
        // then stays where it was let go until the question is answered.
        if (-m_offset > width() / 2)
            Q_EMIT swiped();
        else
            setSwipeOffset(0);
    }
    QFrame::mouseReleaseEvent(event);
}

// Returns at once, as open() does not block. The dialog deletes itself when closed, so a caller
// that keeps the pointer must guard it.
ReorderCategoriesDialog* showReorderCategoriesDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n)
{
    auto* dialog = new ReorderCategoriesDialog(state, l10n, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace mesavo::ui
