#pragma once

#include "models/currency_format.h"
#include "models/order_enums.h"

#include <QWidget>
#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// What the totals panel shows and offers. A missing callback disables its button; the narrow form leaves
// its delivery and payments buttons out instead.
struct TicketTotalsData {
    double itemsTotal = 0;
    double discount = 0;
    double serviceFeePercent = 0;
    double serviceFeeValue = 0;
    double deliveryFee = 0;
    double grandTotal = 0;
    double paymentsTotal = 0;
    double receivedAmount = 0;
    double change = 0;
    GenericOrderType orderType = GenericOrderType::mesa;
    GenericOrderStatus orderStatus = GenericOrderStatus::open;
    std::function<void()> onOpenPayments;
    std::function<void()> onAddItem;
    std::function<void()> onEditDelivery;
    std::function<void()> onShare;
    std::function<void()> onPrint;
    bool printBusy = false;
    bool desktop = false;
    bool showPayments = true;
    std::function<void()> onToggleOrderOpen;
    int itemCount = 0;
    bool detailsExpanded = false;
    std::function<void()> onToggleDetails;
};

// The money figures at the foot of the ticket with its main buttons: the narrow form (a summary card that
// opens the details, and a bottom bar) or the desktop form (rows, the total box and three buttons).
class TicketTotalsPanel : public QWidget {
    Q_OBJECT
public:
    TicketTotalsPanel(const AppLocalizations& l10n, CurrencyFormat currency, TicketTotalsData data, QWidget* parent = nullptr);

    void setData(TicketTotalsData data);
    const TicketTotalsData& data() const { return m_data; }

    // The narrow bar shows icons only below this width; the desktop buttons share a row from the other.
    static constexpr int kIconOnlyBelow = 300;
    static constexpr int kOneRowFrom = 390;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void buildNarrow();
    void buildDesktop();
    void applyWidth();
    QWidget* detailRow(const QString& label, const QString& value, const QString& name, bool emphasised, bool bold,
                       bool muted);
    QString signedMoney(double value) const;

    const AppLocalizations& m_l10n;
    CurrencyFormat m_currency;
    TicketTotalsData m_data;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QList<std::pair<QPushButton*, QString>> m_barButtons; // narrow bar: button and its label
    QBoxLayout* m_desktopButtons = nullptr;
    QList<std::pair<QPushButton*, QString>> m_desktopButtonLabels;
};

} // namespace mesavo::ui
