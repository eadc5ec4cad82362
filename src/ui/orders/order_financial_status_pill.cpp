#include "orders/order_financial_status_pill.h"

#include "l10n/app_localizations.h"

namespace mesavo::ui {

QString orderPillStyle(const QColor& color)
{
    return QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 26); border: 1px solid rgba(%2, %3, %4, 90);"
                          " border-radius: 10px; padding: 2px 8px; font-size: 12px; font-weight: 600; }")
        .arg(color.name())
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

OrderFinancialStatusPill::OrderFinancialStatusPill(const AppLocalizations& l10n, QWidget* parent)
    : QLabel(parent), m_l10n(l10n)
{
    setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("order-financial-pill"));
}

void OrderFinancialStatusPill::setCheck(const OrderFinancialCheck& check, const CurrencyFormat& money)
{
    m_settled = check.isSettled;
    // Nothing to pay is not paid: a settled order of 0,00 gets no pill at all. A pill not placed yet is
    // only ever hidden here, never shown as a window of its own.
    const bool shown = !m_settled || check.isPaid();
    if (!shown || parentWidget())
        setVisible(shown);
    const QString text = m_settled ? m_l10n.orderFinancialSettled()
                                   : m_l10n.orderFinancialPendingAmount(money.format(check.receivableTotal));
    if (text != this->text())
        setText(text);
    setStyleSheet(orderPillStyle(m_settled ? kSettled : kOwing));
}

} // namespace mesavo::ui
