/*
 * Shows a modal form for the opening cash amount and an optional note, and asks the state to open
 * a cash session with them. The awaiting function creates the sheet, opens it and suspends until
 * it finishes. Meanwhile the confirm button starts a detached coroutine that checks the amount,
 * awaits the state and then either accepts the sheet or shows the error under the amount and
 * leaves the sheet open for another try. The sheet can be destroyed during that wait, so the
 * coroutine touches members afterwards only through a guarded pointer.
 */
#include "cash/open_cash_sheet.h"

#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

OpenCashSheet::OpenCashSheet(AppState& state, const AppLocalizations& l10n, QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_state(state), m_l10n(l10n),
      m_amount(new MoneyLineEdit(AppCurrency::localeName(state), AppCurrency::inputPrefixOf(state), this)),
      m_note(new QLineEdit(this)), m_error(new QLabel(this)), m_confirm(new QPushButton(l10n.openCash(), this))
{
    setObjectName(QStringLiteral("open-cash-sheet"));
    setModal(true);
    setFixedWidth(480);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* title = new QLabel(l10n.openCash(), this);
    title->setProperty(textRole::property, textRole::title);
    column->addWidget(title);
    column->addSpacing(8);

    auto* amountLabel = new QLabel(l10n.initialCashAmount(), this);
    amountLabel->setProperty(textRole::property, textRole::caption);
    column->addWidget(amountLabel);
    m_amount->setObjectName(QStringLiteral("open-cash-amount"));
    m_amount->setMinimumHeight(40);
    // The zero amount in the field's form, so the operator sees the currency before typing.
    m_amount->setText(formatCurrencyInputValueForLocale(0, AppCurrency::localeName(state), AppCurrency::inputPrefixOf(state)));
    column->addWidget(m_amount);
    m_error->setObjectName(QStringLiteral("open-cash-error"));
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme::error.name()));
    m_error->hide();
    column->addWidget(m_error);

    auto* noteLabel = new QLabel(l10n.uiObservacaoOpcional(), this);
    noteLabel->setProperty(textRole::property, textRole::caption);
    column->addWidget(noteLabel);
    m_note->setObjectName(QStringLiteral("open-cash-note"));
    m_note->setMinimumHeight(40);
    column->addWidget(m_note);
    column->addSpacing(12);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("open-cash-cancel"));
    cancel->setProperty(variant::property, variant::outlined);
    cancel->setMinimumHeight(42);
    m_confirm->setObjectName(QStringLiteral("open-cash-confirm"));
    m_confirm->setProperty(variant::property, variant::filled);
    m_confirm->setMinimumHeight(42);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click can't await, so the coroutine runs detached, and it has to catch its own failures to
    // show them in the sheet.
    connect(m_confirm, &QPushButton::clicked, this, [this] { startDetached(openSession(), "[OpenCashSheet]"); });
    m_amount->setFocus();
}

QCoro::Task<> OpenCashSheet::openSession()
{
    QPointer<OpenCashSheet> self(this);
    const double amount = parseCurrencyInput(m_amount->text());
    if (amount < 0) {
        m_error->setText(m_l10n.uiValorNaoPodeSerNegativo());
        m_error->show();
        co_return;
    }
    // Clears the text of an earlier failed attempt before the new one starts.
    m_error->hide();
    const QString trimmed = m_note->text().trimmed();
    // A note of blanks only counts as no note: "  " trims to an empty string and is passed on as
    // nullopt.
    const std::optional<QString> note = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    // Stays disabled while the state works, so a second click can't ask for another session; only
    // the failure path enables it again, as success closes the sheet.
    m_confirm->setEnabled(false);
    try {
        co_await m_state.openCashSession(std::nullopt, amount, note);
    } catch (...) {
        // The text is taken while the exception is still being handled, and into a local, so it
        // doesn't depend on the sheet being alive.
        const QString text = currentErrorText(std::current_exception());
        if (!self)
            co_return;
        m_confirm->setEnabled(true);
        m_error->setText(text);
        m_error->show();
        co_return;
    }
    if (self)
        accept();
}

QCoro::Task<bool> showOpenCashSheet(AppState& state, const AppLocalizations& l10n, QWidget* parent)
{
    QPointer<OpenCashSheet> sheet = new OpenCashSheet(state, l10n, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{sheet.data()};
    // The result is held in a local, so nothing after the wait reads the sheet, which deletes
    // itself on close. Cancelling gives a result other than Accepted and therefore false.
    const int result = co_await finished;
    co_return result == QDialog::Accepted;
}

} // namespace mesavo::ui
