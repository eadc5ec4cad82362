#pragma once

#include "models/currency_format.h"
#include "models/order_financial_check.h"

#include <QLabel>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// "Quitado" in green for a settled order, "Pendente" and the remaining balance in red otherwise.
class OrderFinancialStatusPill : public QLabel {
    Q_OBJECT
public:
    static inline const QColor kSettled{0x38, 0x8E, 0x3C};
    static inline const QColor kOwing{0xD3, 0x2F, 0x2F};

    OrderFinancialStatusPill(const AppLocalizations& l10n, QWidget* parent = nullptr);
    void setCheck(const OrderFinancialCheck& check, const CurrencyFormat& money);
    bool isSettledLook() const { return m_settled; }

private:
    const AppLocalizations& m_l10n;
    bool m_settled = false;
};

// A small rounded pill of an icon and a word in one colour on a faint fill of it.
QString orderPillStyle(const QColor& color);

} // namespace mesavo::ui
