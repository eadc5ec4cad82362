/*
 * Asks for a percentage in a small modal dialog and returns it to an awaiting caller. The
 * constructor builds the form around one line edit, with service_fee_text converting between
 * number and text and limiting what can be typed. ask opens the dialog, copies the number out when
 * it finishes and maps anything but acceptance to nullopt.
 */
#include "ticket/service_fee_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "l10n/app_localizations.h"
#include "ticket/line_edit_models.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace mesavo::ui {

ServiceFeeDialog::ServiceFeeDialog(const AppLocalizations& l10n, double currentPercent, QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("service-fee-dialog"));
    setModal(true);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto* title = new QLabel(l10n.serviceFee(), this);
    title->setObjectName(QStringLiteral("service-fee-title"));
    title->setProperty(textRole::property, textRole::title);
    column->addWidget(title);
    auto* text = new QLabel(l10n.uiDigitePercentualTaxaServicoEstePedido(), this);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 14px;"));
    column->addWidget(text);

    auto* caption = new QLabel(l10n.uiTaxa(), this);
    caption->setProperty(textRole::property, textRole::caption);
    column->addWidget(caption);
    auto* fieldRow = new QHBoxLayout();
    fieldRow->setSpacing(6);
    m_field->setObjectName(QStringLiteral("service-fee-field"));
    m_field->setPlaceholderText(QStringLiteral("10"));
    m_field->setMaxLength(service_fee_text::maxLength);
    // The validator restricts what is typed, but not text set from code, so the initial value
    // below does not pass through its filter. The field is its parent and deletes it.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(service_fee_text::inputPattern()), m_field));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_field->setText(service_fee_text::write(currentPercent));
    // With the old value selected, the first key typed replaces it, so nobody has to clear the
    // field first.
    m_field->selectAll();
    fieldRow->addWidget(m_field, 1);
    auto* suffix = new QLabel(QStringLiteral("%"), this);
    suffix->setStyleSheet(QStringLiteral("color: #4A5257; font-size: 15px; font-weight: 600;"));
    fieldRow->addWidget(suffix);
    column->addLayout(fieldRow);
    column->addSpacing(6);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("service-fee-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* save = new QPushButton(l10n.save(), this);
    save->setObjectName(QStringLiteral("service-fee-save"));
    save->setProperty(variant::property, variant::filled);
    // As the default button, Save also reacts to Enter pressed in the field.
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog is not visible yet; Qt remembers the request and gives the field the focus once
    // the window becomes active.
    m_field->setFocus();
}

// Converts whatever the field holds at this moment and does not look at the dialog's result, so it
// also returns a number after a cancel. ask does the filtering.
double ServiceFeeDialog::percent() const
{
    return service_fee_text::read(m_field->text());
}

QCoro::Task<std::optional<double>> ServiceFeeDialog::ask(QWidget* parent, const AppLocalizations& l10n, double currentPercent)
{
    QPointer<ServiceFeeDialog> dialog = new ServiceFeeDialog(l10n, currentPercent, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // Read before the dialog goes: finished comes before the deletion on close.
    auto answer = std::make_shared<double>(0);
    // Runs for cancel too, where the stored number is then ignored. It is connected before the
    // wait is set up, because Qt calls slots in the order they were connected and the value must
    // be stored before the coroutine reads it. The raw pointer stays valid since the dialog is
    // also the context object.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), answer] { *answer = d->percent(); });
    DialogFinished finished{dialog.data()};
    const int result = co_await finished;
    // A saved 0 is a real answer and comes back as a value; nullopt stands for leaving the dialog
    // without saving.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}

} // namespace mesavo::ui
