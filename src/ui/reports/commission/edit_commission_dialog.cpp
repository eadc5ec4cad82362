/*
 * Asks for one commission rate in a modal dialog and hands it back to a waiting coroutine. The
 * dialog opens with the present rate selected. Save and Enter both go through submit(), which
 * parses the text and either stores the rate and accepts, or shows the range message and stays
 * open. askCommissionRate() opens the dialog, suspends until it has finished and reads the stored
 * rate only after an acceptance.
 */
#include "reports/commission/edit_commission_dialog.h"

#include "kit/desktop_theme.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "l10n/app_localizations.h"
#include "reports/common/report_widgets.h"
#include "reports/fixed_decimals.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>

namespace mesavo::ui {

std::optional<double> readCommissionNumber(const QString& text)
{
    QString normalized = text.trimmed();
    normalized.replace(u',', u'.');
    bool ok = false;
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseCommissionRate(const QString& text)
{
    const auto value = readCommissionNumber(text);
    // Both ends are allowed: 0 and 100 pass, while -0.5 and 100.01 give none.
    if (!value || *value < 0 || *value > 100)
        return std::nullopt;
    return value;
}

EditCommissionDialog::EditCommissionDialog(const QString& displayName, double rate, const AppLocalizations& l10n,
                                           QWidget* parent)
    : RoundedDialog(Frame{14}, parent), m_field(new QLineEdit(this)), m_error(new QLabel(this)), m_l10n(l10n)
{
    setObjectName(QStringLiteral("edit-commission-dialog"));
    setModal(true);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    auto* title = new QLabel(l10n.reportCommissionEdit(), this);
    title->setProperty(textRole::property, textRole::title);
    column->addWidget(title);
    auto* name = reportLabel(displayName, 14, 500, theme::mutedText, this);
    name->setObjectName(QStringLiteral("edit-commission-name"));
    column->addWidget(name);
    column->addWidget(reportLabel(l10n.reportCommissionRateField(), 12, 600, theme::onSurface, this));
    m_field->setObjectName(QStringLiteral("edit-commission-field"));
    // A rate of 12.5 is shown as "12,50"; the parser turns the comma back into a point.
    m_field->setText(fixedDecimals(rate, 2).replace(u'.', u','));
    m_field->addAction(makeIcon(MaterialIcon::percent, theme::mutedText, 18), QLineEdit::LeadingPosition);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    column->addWidget(m_field);
    m_error->setObjectName(QStringLiteral("edit-commission-error"));
    m_error->setStyleSheet(QStringLiteral("color: #C62828; font-size: 12px;"));
    m_error->hide();
    column->addWidget(m_error);
    auto* note = reportLabel(l10n.reportCommissionNextOrdersNote(), 12, 400,
                             theme::mutedText, this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(l10n.cancel(), this);
    cancel->setObjectName(QStringLiteral("edit-commission-cancel"));
    cancel->setProperty(variant::property, variant::text);
    auto* save = new QPushButton(l10n.save(), this);
    save->setObjectName(QStringLiteral("edit-commission-save"));
    save->setProperty(variant::property, variant::filled);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &EditCommissionDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &EditCommissionDialog::submit);
    m_field->setFocus();
    m_field->selectAll();
}

// isHidden() tells whether the label itself was hidden, so the answer does not depend on the
// dialog being on screen.
QString EditCommissionDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void EditCommissionDialog::submit()
{
    const auto rate = parseCommissionRate(m_field->text());
    if (!rate) {
        m_error->setText(m_l10n.reportCommissionRateRange());
        m_error->show();
        return;
    }
    // Stored before accept(), because accepting finishes the dialog and the coroutine waiting on
    // it then reads the result.
    m_result = rate;
    accept();
}

QCoro::Task<std::optional<double>> askCommissionRate(QWidget* parent, QString displayName, double rate,
                                                     const AppLocalizations& l10n)
{
    // The dialog deletes itself on closing, so it is held by a QPointer, which turns null in that
    // case and is tested again after the wait.
    QPointer<EditCommissionDialog> dialog = new EditCommissionDialog(displayName, rate, l10n, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    DialogFinished finished{dialog.data()};
    const int code = co_await finished;
    if (code != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    co_return dialog->result();
}

} // namespace mesavo::ui
