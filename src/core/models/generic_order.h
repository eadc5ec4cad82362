#pragma once

#include "models/change_notifier.h"
#include "models/delivery_settlement.h"
#include "models/json_read.h"
#include "models/local_date_time.h"
#include "models/order_enums.h"
#include "models/order_history_entry.h"
#include "models/order_payment.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace mesavo {

class AppLocalizations;

// A stored history entry this version cannot read. It is kept as it was and written back in its place, so
// one bad entry neither hides the order nor is lost at the next save.
struct UnreadableHistoryEntry {
    int position = 0; // index among all history entries of the stored array (readable ones included)
    Json raw;
    bool operator==(const UnreadableHistoryEntry&) const = default;
};

// The one order record: table, counter and delivery orders alike. Its item lines live beside it, filed under
// its id. The operations below notify listeners; plain field assignment does not.
class GenericOrder : public ChangeNotifier {
public:
    QString id;
    std::optional<int> orderNumber; // number within its day
    GenericOrderType type = GenericOrderType::mesa;
    QString label;
    GenericOrderStatus status = GenericOrderStatus::open;
    LocalDateTime createdAt;
    std::optional<LocalDateTime> outForDeliveryAt;
    std::optional<LocalDateTime> closedAt;
    DeliveryStatus deliveryStatus = DeliveryStatus::pending;
    std::optional<LocalDateTime> dispatchedAt;
    std::optional<LocalDateTime> deliveredAt;
    std::optional<QString> courierName;
    std::optional<QString> courierId;
    std::optional<QString> courierNameSnapshot;
    double courierCost = 0;
    std::optional<LocalDateTime> courierAssignedAt;
    std::optional<QString> dispatchNotes;
    std::optional<QString> customerId;
    double discountValue = 0;
    double serviceFeePercent = 0;
    double deliveryFee = 0;
    std::optional<QString> deliveryAddress;
    std::optional<QString> cashSessionId;
    std::optional<QString> paymentMode; // "normal" or "split" once fixed
    std::optional<QString> sourceReference; // "online:" + the online order id
    std::optional<QString> onlineStatus;
    QString createdBy = QStringLiteral("Servidor");
    std::optional<QString> waiterCommissionMemberId;
    std::optional<double> waiterCommissionPercent;
    std::optional<DeliveryPaymentInfo> deliveryPaymentInfo;
    std::optional<DeliverySettlementPlan> deliverySettlementPlan;
    QList<OrderPayment> payments;
    double receivedAmount = 0; // handed over by the customer, for change
    int syncVersion = 1;
    QList<OrderHistoryEntry> history; // oldest first
    QList<UnreadableHistoryEntry> unreadableHistory;

    // Without a delivery status, a delivery order follows its status; other orders start pending.
    // createdAt defaults to now.
    GenericOrder(QString id, QString label, GenericOrderType type, GenericOrderStatus status = GenericOrderStatus::open,
                 std::optional<DeliveryStatus> deliveryStatus = std::nullopt,
                 std::optional<LocalDateTime> createdAt = std::nullopt);

    struct CreateArgs {
        LocalDateTime createdAt;
        QString createdBy = QStringLiteral("Servidor");
        std::optional<QString> customerId;
        std::optional<QString> deliveryAddress;
        QString label;
        int orderNumber = 0;
        GenericOrderType type = GenericOrderType::mesa;
        std::optional<QString> waiterCommissionMemberId;
        std::optional<double> waiterCommissionPercent;
    };
    // A brand-new order with its "created" history entry (description from the given catalogue, or from the
    // system locale's).
    static GenericOrder create(const CreateArgs& args, const AppLocalizations& l10n);
    static GenericOrder create(const CreateArgs& args);

    void close();
    void reopen();
    // How many orders were reopened in this process: lets a reader that tracks the open orders know when a
    // closed one came back without looking at every order.
    static quint64 reopenedCount();
    void markOutForDelivery();
    // Repairs loaded orders; does not notify.
    void ensureClosedAt();

    struct HistoryOptions {
        OrderActorType actorType = OrderActorType::unknown;
        std::optional<QString> actorName; // defaults to the user
        std::optional<QString> sourceDeviceId;
        std::optional<QString> actionGroup;
    };
    void addHistoryEntry(OrderHistoryAction action, const QString& description, const QString& user,
                         const HistoryOptions& options);
    void addHistoryEntry(OrderHistoryAction action, const QString& description, const QString& user)
    {
        addHistoryEntry(action, description, user, HistoryOptions());
    }

    // The payments added up in cents (paymentsAmount).
    double paymentsTotal() const;
    // Throws std::invalid_argument for an amount that is not a finite number.
    void addPayment(const OrderPayment& payment);
    void clearPayments();
    void setReceived(double amount);
    void incrementVersion();

    // Whether every stored field holds the same value (what toJson writes, kept history entries included);
    // listeners are not compared. Lists still sharing their data compare without a walk.
    bool sameContent(const GenericOrder& other) const;

    Json toJson() const;
    // Throws JsonReadError when the order cannot be read (see the stored form's rules). An unreadable history
    // entry does not make the order unreadable: it is kept in unreadableHistory.
    static GenericOrder fromJson(const Json& json);
};

// The state holds its orders through shared pointers: screens keep the state's own instance.
using GenericOrderPtr = std::shared_ptr<GenericOrder>;

} // namespace mesavo
