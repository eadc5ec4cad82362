/*
 * Shows the payment methods as a list the user can extend, rename, reorder and shorten, inside a
 * bottom sheet. Each edit goes to the model first, which answers with whether the names changed
 * and an optional message; the rows are then rebuilt from the model and the message appears as a
 * snackbar. Rows know their method only by the index they were built with, so a changed list must
 * be rebuilt before the next edit. Opening the sheet as a task gives the final names when it is
 * accepted and none when it is dismissed.
 */
#include "payments/payment_methods_manager_sheet.h"

#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace mesavo::ui {

namespace {

constexpr int kMessageMs = 1000;
constexpr double kSheetFraction = 0.75;

// The one-field dialog of add and rename: the trimmed text when confirmed, none otherwise.
QCoro::Task<std::optional<QString>> askForName(const AppLocalizations& l10n, QString title, QString hint, QString text,
                                               QString confirm, bool enterConfirms, QWidget* parent)
{
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(text, body);
    field->setObjectName(QStringLiteral("desktop-payments-methods-name"));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(42);
    column->addWidget(field);
    column->addStretch(1);
    auto* footer = new QWidget();
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* cancel = new QPushButton(l10n.cancel(), footer);
    cancel->setObjectName(QStringLiteral("desktop-payments-methods-name-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* ok = new QPushButton(confirm, footer);
    ok->setObjectName(QStringLiteral("desktop-payments-methods-name-ok"));
    ok->setProperty(variant::property, variant::filled);
    ok->setMinimumHeight(40);
    row->addWidget(cancel);
    row->addWidget(ok);
    DesktopCustomerDialog::Options options;
    options.title = title;
    options.icon = MaterialIcon::payment;
    options.body = body;
    options.footer = footer;
    options.width = 460;
    options.height = 250;
    QPointer<DesktopCustomerDialog> dialog = new DesktopCustomerDialog(l10n, options, parent);
    dialog->setObjectName(QStringLiteral("desktop-payments-methods-name-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    // Adding a method passes true and renaming passes false, so only the add dialog accepts
    // through this connection.
    if (enterConfirms)
        QObject::connect(field, &QLineEdit::returnPressed, dialog.data(), &QDialog::accept);
    // The text is copied out while the dialog emits accepted. The dialog deletes itself on close,
    // so the field may be gone by the time the coroutine resumes; the shared string survives it.
    auto typed = std::make_shared<QString>();
    QObject::connect(dialog.data(), &QDialog::accepted, field, [field, typed] { *typed = field->text().trimmed(); });
    dialog->open();
    field->setFocus();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // A confirmed blank field gives an empty string, not none: "  " is trimmed to "". Judging it
    // is left to the model.
    co_return *typed;
}

} // namespace

PaymentMethodsManagerSheet::PaymentMethodsManagerSheet(QStringList names, QString currencyCode,
                                                       const AppLocalizations& l10n,
                                                       PaymentMethodsManagerModel::Saver save, QWidget* parent)
    : QWidget(parent), m_l10n(l10n), m_model(std::move(names), std::move(currencyCode), l10n, std::move(save)),
      m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("desktop-payments-methods"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 0, 18, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->addWidget(new IconLabel(MaterialIcon::tune, 24, theme::primary, this));
    auto* title = new QLabel(l10n.uiGerenciarMetodos(), this);
    title->setProperty(textRole::property, textRole::title);
    header->addWidget(title, 1);
    auto* add = new QToolButton(this);
    add->setObjectName(QStringLiteral("desktop-payments-methods-add"));
    add->setProperty(variant::property, variant::icon);
    add->setIcon(makeIcon(MaterialIcon::addCircle, theme::primary, 24));
    add->setToolTip(l10n.add());
    // The click handler returns at once, while the coroutine goes on waiting for the name dialog.
    connect(add, &QToolButton::clicked, this, [this] { startDetached(addNew(), "[Payments] add method"); });
    header->addWidget(add);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("desktop-payments-methods-close"));
    close->setProperty(variant::property, variant::icon);
    close->setIcon(makeIcon(MaterialIcon::close, theme::onSurface, 22));
    close->setToolTip(l10n.close());
    connect(close, &QToolButton::clicked, this, &PaymentMethodsManagerSheet::finish);
    header->addWidget(close);
    column->addLayout(header);

    m_list->setObjectName(QStringLiteral("desktop-payments-methods-list"));
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSpacing(4);
    m_list->setFrameShape(QFrame::NoFrame);
    // The rows draw their own frame; the list's current-item focus frame showed at their rounded corners.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: 0; }"
                                         " QListWidget::item { border: none; }"
                                         " QListWidget::item:selected, QListWidget::item:hover,"
                                         " QListWidget::item:focus { background: transparent; border: none; }"));
    // The last argument is the gap the row is dropped into, counted before the move. Dragging A
    // below C in [A, B, C] reports start 0 and row 3, not 2. Both numbers are passed on unchanged.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Keeps row changes made by rebuild() from being taken for a drop by the user.
                if (m_rebuilding)
                    return;
                // The list moved its own rows; the model decides the order and the list is built from it.
                QTimer::singleShot(0, this, [this, start, row] { dropRow(start, row); });
            });
    column->addWidget(m_list, 1);

    auto* done = new QPushButton(l10n.tutorialFinish(), this);
    done->setObjectName(QStringLiteral("desktop-payments-methods-finish"));
    done->setProperty(variant::property, variant::filled);
    done->setIcon(makeIcon(MaterialIcon::check, Qt::white, 18));
    done->setMinimumHeight(46);
    connect(done, &QPushButton::clicked, this, &PaymentMethodsManagerSheet::finish);
    column->addWidget(done);
    // Comes last because it needs the list set up and the model filled.
    rebuild();
}

// Discards every row and builds them again from the model, so indexes, object names and lock
// states match its current order. Call it after each change to the names.
void PaymentMethodsManagerSheet::rebuild()
{
    m_rebuilding = true;
    m_list->clear();
    const QStringList& names = m_model.names();
    for (int i = 0; i < names.size(); ++i) {
        // A lock disables rename and remove and adds the note under the name. The row can still be
        // dragged; what happens to such a move is up to the model.
        const bool locked = m_model.isLocked(i);
        auto* item = new QListWidgetItem(m_list);
        // The item carries the name as the model holds it, while the label below shows
        // displayName(i). Keep the two apart when reading a row back.
        item->setData(Qt::UserRole, names.at(i));
        auto* row = new QFrame();
        row->setObjectName(QStringLiteral("desktop-payments-methods-row-%1").arg(i));
        // The rule is tied to the row's object name, so that must be set first. Row 2 gets
        // "#desktop-payments-methods-row-2", which keeps the border off the labels inside it.
        row->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 12px; }")
                               .arg(row->objectName(), theme::border.name()));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 8, 8, 8);
        layout->addWidget(new IconLabel(MaterialIcon::dragHandle, 22, theme::mutedText, row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto* name = new QLabel(m_model.displayName(i), row);
        name->setObjectName(QStringLiteral("desktop-payments-methods-title-%1").arg(i));
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(name);
        if (locked) {
            auto* note = new QLabel(m_l10n.paymentMethodDefault(), row);
            note->setObjectName(QStringLiteral("desktop-payments-methods-locked-%1").arg(i));
            note->setProperty(textRole::property, textRole::caption);
            texts->addWidget(note);
        }
        layout->addLayout(texts, 1);
        auto* renameButton = new QToolButton(row);
        renameButton->setObjectName(QStringLiteral("desktop-payments-methods-rename-%1").arg(i));
        renameButton->setProperty(variant::property, variant::icon);
        renameButton->setIcon(makeIcon(MaterialIcon::edit, locked ? theme::outline : theme::primary, 20));
        renameButton->setToolTip(m_l10n.uiRenomear());
        renameButton->setEnabled(!locked);
        // The index is fixed when the row is built. After removing B from [A, B, C], C is at index
        // 1, but its old buttons would still send 2; the rebuild after the change gives it new
        // ones.
        connect(renameButton, &QToolButton::clicked, this, [this, i] { startDetached(rename(i), "[Payments] rename method"); });
        layout->addWidget(renameButton);
        auto* removeButton = new QToolButton(row);
        removeButton->setObjectName(QStringLiteral("desktop-payments-methods-remove-%1").arg(i));
        removeButton->setProperty(variant::property, variant::icon);
        removeButton->setIcon(makeIcon(locked ? MaterialIcon::lock : MaterialIcon::deleteOutline,
                                       locked ? theme::outline : theme::error, 20));
        // Qt shows tooltips on disabled buttons too, so a locked row can still tell why it cannot
        // be removed.
        removeButton->setToolTip(locked ? m_l10n.paymentMethodCannotRemoveDefault() : m_l10n.uiRemover());
        removeButton->setEnabled(!locked);
        connect(removeButton, &QToolButton::clicked, this, [this, i] { remove(i); });
        layout->addWidget(removeButton);
        // The list does not measure an item's widget, so the height has to be given to the item,
        // and only after the row has all its children. Without it the row would be squeezed into
        // the height of an empty text line. setItemWidget then hands the row to the list.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    m_rebuilding = false;
}

// Without a message nothing happens, and a snackbar already showing stays. Otherwise the current
// one is hidden first, so quick edits show the latest result at once. If no snackbar host is
// found, the message is dropped.
void PaymentMethodsManagerSheet::announce(const std::optional<QString>& message)
{
    if (!message)
        return;
    if (auto* host = SnackbarHost::find(this)) {
        host->hideCurrent();
        host->show({*message, std::nullopt, {}, kMessageMs});
    }
}

// Rebuilds even when the model made no change, unlike the other edits: the list has already moved
// its own row, and only a rebuild brings it back to the model's order.
void PaymentMethodsManagerSheet::dropRow(int from, int dropIndex)
{
    const auto outcome = m_model.move(from, dropIndex);
    rebuild();
    announce(outcome.message);
}

QCoro::Task<> PaymentMethodsManagerSheet::addNew()
{
    // The sheet can be destroyed while the name dialog is open, so no member may be touched after
    // the wait until the guard has been checked.
    QPointer<PaymentMethodsManagerSheet> guard(this);
    auto asking = askForName(m_l10n, m_l10n.uiNovaFormaPagamento(), m_l10n.uiExVoucherFidelidade(), QString(),
                             m_l10n.add(), true, window());
    const auto name = co_await asking;
    if (!guard || !name)
        co_return;
    const auto outcome = m_model.add(*name);
    // A refused name leaves the rows as they are, but its message is still announced.
    if (outcome.changed)
        rebuild();
    announce(outcome.message);
}

QCoro::Task<> PaymentMethodsManagerSheet::rename(int index)
{
    // Asked before the dialog opens, so the user never types a name for a locked method, even if
    // the call does not come from the disabled button.
    if (m_model.isLocked(index))
        co_return;
    QPointer<PaymentMethodsManagerSheet> guard(this);
    // value() gives an empty text for an index out of range, where at() would assert. The index
    // stays right during the wait because the name dialog is window modal over this sheet, which
    // blocks dragging and removing.
    auto asking = askForName(m_l10n, m_l10n.uiRenomear(), m_l10n.uiNovoNome(), m_model.names().value(index),
                             m_l10n.save(), false, window());
    const auto name = co_await asking;
    if (!guard || !name)
        co_return;
    const auto outcome = m_model.rename(index, *name);
    if (outcome.changed)
        rebuild();
    announce(outcome.message);
}

// Acts at once, without asking. Nothing is awaited between the edit and the redraw, so no guard is
// needed here.
void PaymentMethodsManagerSheet::remove(int index)
{
    const auto outcome = m_model.remove(index);
    if (outcome.changed)
        rebuild();
    announce(outcome.message);
}

// Shared by the close button and the finish button, so both accept and both hand back the names.
// Outside a QDialog it does nothing.
void PaymentMethodsManagerSheet::finish()
{
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->accept();
}

QDialog* PaymentMethodsManagerSheet::makeDialog(QWidget* parent, QStringList names, QString currencyCode,
                                                const AppLocalizations& l10n, PaymentMethodsManagerModel::Saver save)
{
    auto* sheet = new PaymentMethodsManagerSheet(std::move(names), std::move(currencyCode), l10n, std::move(save));
    auto* dialog = new BottomSheet(sheet, parent);
    // The three extent values are equal, which leaves no range between them.
    dialog->setExtent(BottomSheet::Extent{kSheetFraction, kSheetFraction, kSheetFraction});
    dialog->setObjectName(QStringLiteral("desktop-payments-methods-dialog"));
    // This is the host announce() looks for from inside the sheet; without it the messages would
    // have nowhere to appear.
    SnackbarHost::install(dialog);
    return dialog;
}

QCoro::Task<std::optional<QStringList>> PaymentMethodsManagerSheet::open(QWidget* parent, QStringList names,
                                                                         QString currencyCode,
                                                                         const AppLocalizations& l10n,
                                                                         PaymentMethodsManagerModel::Saver save)
{
    QPointer<QDialog> dialog = makeDialog(parent, std::move(names), std::move(currencyCode), l10n, std::move(save));
    // Set here and not in makeDialog, so whoever calls makeDialog directly decides on the lifetime
    // of the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // makeDialog returns a plain QDialog, so the sheet is looked up among its children.
    auto* sheet = dialog->findChild<PaymentMethodsManagerSheet*>();
    auto list = std::make_shared<QStringList>();
    // Copied while accepted is emitted, since the sheet and its model go away with the dialog,
    // possibly before the coroutine resumes.
    QObject::connect(dialog.data(), &QDialog::accepted, sheet, [sheet, list] { *list = sheet->model().names(); });
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // None means only that the sheet was dismissed. The edits had already reached the model one by
    // one, so it does not prove that nothing was changed.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *list;
}

} // namespace mesavo::ui
