/*
 * Builds the modal form for a cash supply or withdrawal and the coroutine that shows it and waits
 * for the answer. One dialog class serves both directions; the type picks wording, icon and
 * colour. askCashMovement creates the dialog, lets the buttons end it with accept or reject,
 * copies the texts while it still exists and resumes with that copy, so the result does not depend
 * on the widget being alive.
 */
#include "cash/cash_movement_dialog.h"

#include "cash/cash_widgets.h"
#include "kit/app_currency.h"
#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/money_line_edit.h"
#include "l10n/app_localizations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace mesavo::ui {

CashMovementDialog::CashMovementDialog(const AppState& state, const AppLocalizations& l10n, CashMovementType type,
                                       QWidget* parent)
    : RoundedDialog(Frame{14}, parent),
      m_amount(new MoneyLineEdit(AppCurrency::localeName(state), AppCurrency::inputPrefixOf(state), this)),
      m_note(new QLineEdit(this))
{
    // Any type other than supply gets the withdrawal look, so a type added later would pass for a
    // withdrawal here.
    const bool supply = type == CashMovementType::supply;
    const QColor accent = supply ? cash::palette::green : cash::palette::red;
    setObjectName(QStringLiteral("cash-movement-dialog"));
    setModal(true);
    setFixedWidth(468);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout();
    heading->addWidget(new IconLabel(supply ? MaterialIcon::add : MaterialIcon::remove, 24, accent, this));
    auto* title = new QLabel(supply ? l10n.cashSupplyAddTitle() : l10n.cashWithdrawalConfirmTitle(), this);
    title->setObjectName(QStringLiteral("cash-movement-title"));
    title->setProperty(textRole::property, textRole::title);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addSpacing(6);
    auto* amountLabel = new QLabel(l10n.uiValue(), this);
    amountLabel->setProperty(textRole::property, textRole::caption);
    column->addWidget(amountLabel);
    m_amount->setObjectName(QStringLiteral("cash-movement-amount"));
    m_amount->setMinimumHeight(40);
    column->addWidget(m_amount);
    auto* noteLabel = new QLabel(l10n.uiObservacaoOpcional(), this);
    noteLabel->setProperty(textRole::property, textRole::caption);
    column->addWidget(noteLabel);
    m_note->setObjectName(QStringLiteral("cash-movement-note"));
    m_note->setMinimumHeight(40);
    column->addWidget(m_note);
    column->addSpacing(10);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("cash-movement-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* confirm = cash::makeCashButton(supply ? l10n.add() : l10n.cashWithdrawalConfirmAction(),
                                         supply ? MaterialIcon::add : MaterialIcon::remove, variant::filled, accent, this,
                                         QStringLiteral("cash-movement-confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing here looks at the amount before accepting, so the caller gets the text as the field
    // holds it and has to parse and judge it.
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    m_amount->setFocus();
}

QString CashMovementDialog::amountText() const { return m_amount->text(); }
QString CashMovementDialog::noteText() const { return m_note->text(); }

QCoro::Task<std::optional<CashMovementInput>> askCashMovement(const AppState& state, const AppLocalizations& l10n,
                                                              CashMovementType type, QWidget* parent)
{
    QPointer<CashMovementDialog> dialog = new CashMovementDialog(state, l10n, type, parent);
    // open returns at once and the coroutine never deletes the dialog; with this attribute it
    // deletes itself after closing, even without a parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Read before the dialog goes: finished comes before the deletion on close.
    auto input = std::make_shared<CashMovementInput>();
    // The dialog is also the context of the connection, so the lambda cannot run with d dangling.
    // The shared pointer lets the lambda and the coroutine use the same struct, whichever goes
    // first.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), input] {
        input->amountText = d->amountText();
        input->note = d->noteText();
    });
    // A named awaiter: a temporary one is destroyed twice by this compiler.
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // The texts are copied on a cancel as well; the result code alone decides whether they are
    // returned.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *input;
}

} // namespace mesavo::ui
