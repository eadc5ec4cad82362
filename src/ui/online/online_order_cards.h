#pragma once

// The board's pieces for online orders: the pending card of an order with no local order yet, its preview
// sheet, and the progress strip of an imported one. All read the receiver and act through changeStatus;
// every text from the service is shown as plain text.

#include "models/generic_order.h"
#include "state/orders/order_history.h"

#include <nlohmann/json.hpp>

#include <QFrame>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}
namespace mesavo::online {
class OnlineOrdersService;
}

namespace mesavo::ui {

class ElidedLabel;
using OnlineRecord = nlohmann::ordered_json;

// The cents in the store's money format ("R$ 1.000,00"); none reads 0.
QString onlineMoney(std::optional<qint64> cents);
// What the store's money fields are labelled with ("R$" for reais, else the code).
QString onlineCurrencySymbol();
QString onlineMoneyOf(const OnlineRecord& record, const char* key);
// The status's label, none for a status without one.
std::optional<QString> onlineStatusLabel(const AppLocalizations& l10n, const QString& status);
QString onlinePaymentLabel(const AppLocalizations& l10n, const QString& method);

// The receiver's records awaiting or about to be imported that no local order refers to yet: none of
// `orders` (memory's) and, with a history, no stored order either.
QList<OnlineRecord> unimportedOnlineOrders(const online::OnlineOrdersService* receiver, const QList<GenericOrderPtr>& orders,
                                           const OrderHistory* history = nullptr);
// The display order the board lists before its own ("pending-online:" + id); never stored.
GenericOrderPtr pendingOnlinePresentation(const AppLocalizations& l10n, const OnlineRecord& record);

// Whether the receiver lets the user act now: idle, connected and the store's receiver.
bool onlineActionsUsable(const online::OnlineOrdersService& receiver);

class PendingOnlineOrderCard : public QFrame {
    Q_OBJECT
public:
    PendingOnlineOrderCard(const AppLocalizations& l10n, OnlineRecord record, online::OnlineOrdersService& receiver,
                           QWidget* parent = nullptr);
    ~PendingOnlineOrderCard() override;

private:
    QPointer<QWidget> m_card;
    QPointer<QPushButton> m_accept;
    online::OnlineOrdersService* m_receiver;
    std::weak_ptr<bool> m_lifetime;
    quint64 m_listener = 0;
};

class OnlineOrderProgress : public QFrame {
    Q_OBJECT
public:
    OnlineOrderProgress(const AppLocalizations& l10n, GenericOrderPtr order, online::OnlineOrdersService* receiver, QWidget* parent = nullptr);
    QString text() const;

private:
    ElidedLabel* m_text = nullptr;
};

// The preview of an online order, rebuilt on every change of the receiver; the sheet at 75 % of the window.
class OnlineOrderPreview : public QWidget {
    Q_OBJECT
public:
    OnlineOrderPreview(const AppLocalizations& l10n, online::OnlineOrdersService& receiver, QString orderId, QWidget* parent = nullptr);
    ~OnlineOrderPreview() override;
    void rebuild();

private:
    void reject();
    bool receiverAlive() const;
    const AppLocalizations& m_l10n;
    online::OnlineOrdersService* m_receiver;
    std::weak_ptr<bool> m_lifetime;
    QString m_orderId;
    quint64 m_listener = 0;
    QWidget* m_body = nullptr;
};

void showOnlineOrderPreview(const AppLocalizations& l10n, QWidget* context, online::OnlineOrdersService& receiver, const QString& orderId);

} // namespace mesavo::ui
