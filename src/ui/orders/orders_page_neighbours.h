#pragma once

#include "items/desktop_catalog_density.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/json_read.h"
#include "models/operational_alerts_summary.h"
#include "models/product.h"
#include "models/support_ticket.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mesavo::ui {

struct DesktopPageContext;
struct ItemEntryLine;

// What the embedded ticket of the selected order is given.
struct OrdersTicketInputs {
    GenericOrderPtr order; // the state's own record
    std::function<QList<GenericOrderItem>()> items; // a fresh copy on every call
    std::function<void()> onChanged;
    QList<Customer> customers;
    QList<DeliveryCourier> couriers;
    bool desktop = true;
    bool fullPage = false;
    std::function<void()> onClose;
    std::function<void()> onToggleOpen;
    std::function<void()> onOpenCatalog;
};

// What the embedded item catalog is given.
struct OrdersCatalogInputs {
    std::function<void(ItemEntryLine)> onItemAdded;
    DesktopCatalogDensity density = DesktopCatalogDensity::large;
    std::function<void(DesktopCatalogDensity)> onDensityChanged;
    std::function<void()> onClose;
};

// The three actions of the operational alerts sheet.
struct OperationalAlertActions {
    std::function<void(const Product&)> onLowStockProduct;
    std::function<void()> onWaitersAwaitingApproval;
    std::function<void(const SupportTicket&)> onSupportReply;
};

// Who the support team's replies are for.
struct SupportReplyIdentity {
    QString userId;
    QString email;
};

// The watch over new replies of the support team.
class OrdersSupportRepliesPort : public QObject {
    Q_OBJECT
public:
    virtual void startSilently() {}
    virtual QList<SupportTicket> pendingReplies() const { return {}; }
    virtual std::optional<SupportReplyIdentity> identity() const { return std::nullopt; }
Q_SIGNALS:
    void changed();
};

// The inputs of the online menu's quick-access card.
struct OnlineQuickAccessInputs {
    bool accountMissing = true;
    bool profileRequired = false;
    bool linked = false;
    bool published = false;
    std::optional<bool> receivingEnabled;
    bool busy = false;
    std::function<void()> onOperational;
    std::function<void()> onAccount;
    std::function<void()> onProfile;
    std::function<void()> onRefresh; // links the device again
    std::function<void(bool)> onReceivingChanged; // empty without an orders service
};

// The online ordering runtime as the orders page uses it. Without a service it has nothing to show.
class OrdersOnlinePort : public QObject {
    Q_OBJECT
public:
    virtual void initialize() {}
    virtual bool hasMenuService() const { return false; }
    virtual bool hasOrdersService() const { return false; }
    // The online orders not imported yet, as raw maps, in the service's order.
    virtual QList<Json> unimportedOrders(const QList<GenericOrderPtr>& orders) const
    {
        Q_UNUSED(orders);
        return {};
    }
    // The board's presentation of one ("pending-online:" and its id); none when it cannot be presented.
    virtual GenericOrderPtr presentation(const Json& raw) const
    {
        Q_UNUSED(raw);
        return nullptr;
    }
    virtual QWidget* pendingOrderCard(const Json& raw, QWidget* parent)
    {
        Q_UNUSED(raw);
        Q_UNUSED(parent);
        return nullptr;
    }
    // The progress strip of an imported online order. Without a receiver it reads what the order stored.
    virtual QWidget* orderProgress(const GenericOrderPtr& order, QWidget* parent);
    virtual QWidget* quickAccessCard(const OnlineQuickAccessInputs& inputs, QWidget* parent)
    {
        Q_UNUSED(inputs);
        Q_UNUSED(parent);
        return nullptr;
    }
    virtual bool accountSignedIn() const { return false; }
    virtual bool profileRequired() const { return false; }
    virtual bool linked() const { return false; }
    virtual bool published() const { return false; }
    virtual std::optional<Json> currentSettings() const { return std::nullopt; }
    virtual bool busy() const { return false; }
    virtual bool lastSyncSucceeded() const { return true; }
    virtual QString statusText() const { return {}; }
    virtual QCoro::Task<> configure(bool enabled, std::optional<int> deliveryFeeCents, bool autoAccept)
    {
        Q_UNUSED(enabled);
        Q_UNUSED(deliveryFeeCents);
        Q_UNUSED(autoAccept);
        co_return;
    }
    virtual QCoro::Task<> openAccount() { co_return; }
    virtual QCoro::Task<> syncBusinessProfileFromPreferences() { co_return; }
Q_SIGNALS:
    void changed();
};

// The pages the board opens over itself, each in its own stack with a back action.
enum class OrdersPushedPage { onlineMenu, companyAccount, storeData, settingsLocalNetwork, supportConversation };

// The screens and services of later work the orders page uses. One function fills it; each member but the
// item catalog is an honest stand-in until the work that builds it replaces its line there.
struct OrdersPageNeighbours {
    std::function<QWidget*(OrdersTicketInputs, QWidget* parent)> ticket;
    std::function<QWidget*(OrdersCatalogInputs, QWidget* parent)> itemCatalog;
    // None: no team card.
    std::function<QWidget*(QWidget* parent)> waiterTeamCard;
    std::function<void(QWidget* parent)> openWaiterTeamSheet;
    std::function<QCoro::Task<std::optional<DeliveryCourier>>(QWidget* parent)> courierForm;
    std::function<void(QWidget* parent, OperationalAlertsSummary summary, OperationalAlertActions actions)> openOperationalAlerts;
    std::shared_ptr<OrdersSupportRepliesPort> supportReplies;
    std::shared_ptr<OrdersOnlinePort> online;
    // The content of a page pushed over the board.
    std::function<QWidget*(OrdersPushedPage page, QWidget* parent)> pushedPage;
    // The conversation of a ticket the support team answered, for the watch's identity; none: the pushed page.
    std::function<QWidget*(const SupportTicket& ticket, const SupportReplyIdentity& identity, QWidget* parent)> supportConversation;
};

OrdersPageNeighbours ordersPageNeighbours(const DesktopPageContext& context);

} // namespace mesavo::ui
