/*
 * Runs the modal dialogs of the waiters' network screens as coroutines: each builds its widgets,
 * calls open() and suspends on DialogFinished, so the caller gets its answer while the
 * application's event loop goes on. makeServerDialog supplies the frame of the PIN and
 * trust-period dialogs; the yes-or-no question uses ConfirmDialog. The dialogs delete themselves
 * on close, so what a coroutine needs after its wait is kept in its own frame or in shared
 * storage. The outcome arrives as the dialog's integer result code, which the trust-period dialog
 * also uses to carry the chosen row.
 */
#include "server/server_dialogs.h"

#include "kit/confirm_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/card.h"
#include "kit/icon_label.h"
#include "kit/rounded_dialog.h"
#include "l10n/app_localizations.h"
#include "server/server_icons.h"
#include "server/server_palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mesavo::ui {

// Leaves the dialog unopened: the caller fills column, which is overwritten here with a layout the
// dialog owns, and then calls open(). Deletion hangs on closing, so a dialog that is never opened
// lives until its parent goes.
RoundedDialog* makeServerDialog(QWidget* parent, const QString& objectName, int width, QVBoxLayout*& column, int spacing,
                                QMargins margins)
{
    auto* dialog = new RoundedDialog(RoundedDialog::Frame{14}, parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setFixedWidth(width);
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    return dialog;
}

QCoro::Task<bool> askServerQuestion(QWidget* parent, QString title, QString body, QString cancelLabel,
                                    QString confirmLabel, bool danger)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(title, body, cancelLabel, confirmLabel, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The button is found by its object name inside ConfirmDialog. If no child has that name, the
    // question still works and keeps its usual colours.
    if (danger)
        if (auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("confirm-dialog-confirm")))
            confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                       .arg(server_palette::lanRed.name()));
    dialog->open();
    DialogFinished answer{dialog.data()};
    const int result = co_await answer;
    // A result other than Accepted counts as no, so dismissing the question never confirms it.
    co_return result == QDialog::Accepted;
}

// Returns the text untrimmed and unchecked. Saving an empty field gives an optional holding an
// empty string, which callers must tell apart from the nullopt of a cancelled dialog.
QCoro::Task<std::optional<QString>> askServerPin(QWidget* parent, ServerPinDialogTexts texts, QString initial,
                                                 std::function<void(const QString&)> live)
{
    QVBoxLayout* column = nullptr;
    QPointer<RoundedDialog> dialog = makeServerDialog(parent, QStringLiteral("server-pin-dialog"), 420, column, 10);
    auto* heading = new QLabel(texts.title, dialog);
    heading->setTextFormat(Qt::PlainText);
    heading->setProperty(textRole::property, textRole::title);
    column->addWidget(heading);
    auto* label = new QLabel(texts.label, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setProperty(textRole::property, textRole::caption);
    column->addWidget(label);
    auto* row = new QHBoxLayout();
    row->addWidget(new IconLabel(server_icons::pin, 20, theme::mutedText, dialog));
    auto* field = new QLineEdit(initial, dialog);
    field->setObjectName(QStringLiteral("server-pin-field"));
    field->setEchoMode(QLineEdit::Password);
    // The style property takes a decimal code point; 8226 is the bullet drawn in place of the
    // characters typed.
    field->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    field->setMaxLength(6);
    // These hints steer input methods such as on-screen keyboards. They are no validator, so
    // callers can't count on digits.
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    row->addWidget(field, 1);
    column->addLayout(row);
    auto* hint = new QLabel(texts.hint, dialog);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setProperty(textRole::property, textRole::caption);
    column->addWidget(hint);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(texts.cancel, dialog);
    cancel->setObjectName(QStringLiteral("server-pin-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* save = new QPushButton(texts.save, dialog);
    save->setObjectName(QStringLiteral("server-pin-save"));
    save->setProperty(variant::property, variant::filled);
    // Enter in the field presses Save.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    // A copy of the text outside the widgets, because the field may be gone with its dialog once
    // the wait ends. It starts as initial, so saving without an edit returns the value passed in.
    auto typed = std::make_shared<QString>(initial);
    // Connected after the field was filled, so live hears of edits and not of the initial text.
    // The lambda holds its own copies of typed and live.
    QObject::connect(field, &QLineEdit::textChanged, dialog, [typed, live](const QString& text) {
        *typed = text;
        // The default argument is an empty std::function, and calling one throws.
        if (live)
            live(text);
    });
    dialog->open();
    field->setFocus();
    DialogFinished answer{dialog.data()};
    const int result = co_await answer;
    // Cancelling drops the typed text here, but edits already handed to live are not taken back.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return QString(*typed);
}

QString trustPeriodDescription(const AppLocalizations& l10n, lan::TrustPeriod period)
{
    switch (period) {
    case lan::TrustPeriod::sixHours: return l10n.uiGarcomReautorizarCada6h();
    case lan::TrustPeriod::twelveHours: return l10n.uiGarcomReautorizarCada12h();
    case lan::TrustPeriod::twentyFourHours: return l10n.uiGarcomReautorizarCada24h();
    case lan::TrustPeriod::always: return l10n.uiNuncaExigeNovaAprovacao();
    }
    // Reached for a value outside the enumeration; with no default case above, compilers can warn
    // when a period is added and not handled.
    return {};
}

// Each row closes the dialog with 10 plus its index, and the code is turned back into a period
// after the wait. With twelveHours current, a click on the third row gives done(12), and
// periods[2] is twentyFourHours.
QCoro::Task<std::optional<lan::TrustPeriod>> askTrustPeriod(QWidget* parent, const AppLocalizations& l10n,
                                                            lan::TrustPeriod current, bool settingsForm)
{
    QVBoxLayout* column = nullptr;
    QPointer<RoundedDialog> dialog =
        makeServerDialog(parent, QStringLiteral("trust-period-dialog"), 420, column, 8, QMargins(22, 20, 22, 16));
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    auto* square = new QFrame(dialog);
    square->setFixedSize(36, 36);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(server_palette::lanTint(theme::primary)));
    auto* sq = new QVBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    sq->addWidget(new IconLabel(MaterialIcon::timer, 20, theme::primary, square), 0, Qt::AlignCenter);
    head->addWidget(square);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = new QLabel(l10n.trustPeriod(), dialog);
    title->setTextFormat(Qt::PlainText);
    title->setProperty(textRole::property, textRole::title);
    titles->addWidget(title);
    if (settingsForm) {
        auto* second = new QLabel(l10n.uiFrequenciaReautorizacao(), dialog);
        second->setTextFormat(Qt::PlainText);
        second->setProperty(textRole::property, textRole::caption);
        titles->addWidget(second);
    }
    head->addLayout(titles, 1);
    column->addLayout(head);
    if (settingsForm)
        column->addWidget(makeDivider(dialog));
    // This order is both the order on screen and the decoding table. Adding a period means
    // changing the loop's 4 and the upper bound 14 below too.
    const lan::TrustPeriod periods[] = {lan::TrustPeriod::sixHours, lan::TrustPeriod::twelveHours,
                                        lan::TrustPeriod::twentyFourHours, lan::TrustPeriod::always};
    for (int i = 0; i < 4; ++i) {
        const bool selected = periods[i] == current;
        auto* row = new QPushButton(dialog);
        row->setObjectName(QStringLiteral("trust-period-%1").arg(i));
        row->setCheckable(true);
        row->setChecked(selected);
        row->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; padding: 0; }"
                                          "QPushButton:hover { background: %1; border-radius: 8px; }")
                               .arg(theme::pageBackground.name()));
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(6, 6, 6, 6);
        r->addWidget(new IconLabel(selected ? MaterialIcon::radioButtonChecked : MaterialIcon::checkBoxOutlineBlank, 20,
                                   selected ? theme::primary : theme::mutedText, row));
        auto* t = new QVBoxLayout();
        t->setSpacing(0);
        auto* name = new QLabel(lan::label(periods[i], l10n), row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(selected ? QStringLiteral("font-weight: 700; color: %1;").arg(theme::primary.name())
                                     : QStringLiteral("color: %1;").arg(theme::onSurface.name()));
        auto* desc = new QLabel(trustPeriodDescription(l10n, periods[i]), row);
        desc->setTextFormat(Qt::PlainText);
        desc->setProperty(textRole::property, textRole::caption);
        t->addWidget(name);
        t->addWidget(desc);
        r->addLayout(t, 1);
        // Lets clicks on the icon and texts fall through to the button, so the row is one target.
        // It has to run after the row's children are created.
        for (auto* child : row->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A push button takes its size from its own text, empty here, and not from the layout
        // inside it, so room for two lines is set by hand.
        row->setMinimumHeight(52);
        // A checkable button has already toggled when clicked arrives, so the current row would
        // lose its check without being set again. The dialog stays open in that case.
        QObject::connect(row, &QPushButton::clicked, dialog, [d = dialog.data(), i, selected, row] {
            if (selected) {
                row->setChecked(true); // choosing the current period changes nothing
                return;
            }
            d->done(10 + i);
        });
        column->addWidget(row);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(l10n.close(), dialog);
    close->setObjectName(QStringLiteral("trust-period-close"));
    close->setProperty(variant::property, variant::text);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons->addWidget(close);
    column->addLayout(buttons);
    dialog->open();
    DialogFinished answer{dialog.data()};
    const int code = co_await answer;
    // The offset keeps the rows clear of QDialog's own codes, Rejected 0 and Accepted 1, so Close
    // falls outside the range and yields none.
    if (code >= 10 && code < 14)
        co_return periods[code - 10];
    co_return std::nullopt;
}

} // namespace mesavo::ui
