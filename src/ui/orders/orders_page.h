#pragma once

#include "items/desktop_catalog_density.h"
#include "lan/local_net_types.h"
#include "models/change_notifier.h"
#include "models/customer.h"
#include "models/delivery_courier.h"
#include "orders/board/orders_board_model.h"
#include "orders/orders_page_neighbours.h"
#include "printing/print_facade.h"
#include "shell/desktop_workspace_controller.h"
#include "state/orders/orders_state_facade.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QTimer;

namespace mesavo {
class AppLocalizations;
class AppState;
class ForcedSyncThrottle;
class OrdersLanStatus;
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;
class DesktopOrderCard;
class DesktopOrdersLayout;

// The orders page, page 0 of the shell: a copy of the state's orders and items (the records are the
// state's own), the customers and couriers, the status filter and the selected order; from them it lays
// out the desktop board on every change and runs the actions on one order.
class OrdersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 15000;
    static constexpr int kSecondaryDelayMs = 700;
    static constexpr int kClearUpdateMs = 5000;
    static inline const QString kDensityKey = QStringLiteral("desktop_orders_catalog_density_v1");

    OrdersPage(const DesktopScope& scope, DesktopWorkspaceController& workspace, OrdersPageNeighbours neighbours,
               QWidget* parent = nullptr);
    ~OrdersPage() override;

    // Where detailed prints go; the program's printers unless replaced.
    void setPrintDependencies(std::function<PrintDependencies()> factory) { m_printDependencies = std::move(factory); }

    OrdersStatusFilter filter() const { return m_filter; }
    void setFilter(OrdersStatusFilter filter);
    std::optional<QString> selectedOrderId() const { return m_selectedOrderId; }
    bool isCatalogOpen() const { return m_catalogOpen; }
    DesktopCatalogDensity catalogDensity() const { return m_density; }
    void setDesktopCatalogDensity(DesktopCatalogDensity density);
    const OrdersBoardInputs& boardInputs() const { return m_inputs; }
    DesktopOrdersLayout* board() const { return m_layout; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    lan::GarcomHostStatus hostStatus() const { return m_hostStatus; }
    int forcedSyncCount() const;
    bool hasPendingSync() const;
    bool isTicking() const;
    const QList<Customer>& customers() const { return m_customers; }
    const QList<DeliveryCourier>& couriers() const { return m_couriers; }
    int alertCount() const;

    void load();
    void loadCustomers();
    void loadCouriers();
    void rebuild();
    // The throttled forced sync of the orders.
    void save();

    QCoro::Task<> openCreateOrderSheet();
    QCoro::Task<std::optional<Customer>> createCustomerDialog();
    QCoro::Task<std::optional<Customer>> editCustomerDialog(Customer customer);
    void openHelp();
    void openOperationalAlerts();
    QCoro::Task<> openSupportReply(SupportTicket ticket);

    QCoro::Task<> handleOrderMenuAction(GenericOrderPtr order, OrderListItemMenuAction action);
    void openOrderTicket(const GenericOrderPtr& order);
    QCoro::Task<> toggle(QString orderId);
    QCoro::Task<> confirmDeleteOrder(GenericOrderPtr order);
    void deleteOrder(const QString& orderId);
    QCoro::Task<> changeOrderType(GenericOrderPtr order);
    QCoro::Task<> changeTable(GenericOrderPtr order);
    QCoro::Task<> printOrderDetailed(GenericOrderPtr order);
    bool canDeleteOrder(const GenericOrder& order) const;
    QString display(const GenericOrder& order) const;
    // The card kept for the order, if the board shows one.
    DesktopOrderCard* cardOf(const QString& orderId) const;
    // What the board places for the order: the card, or for an imported online order a column of the card
    // over its progress strip.
    QWidget* placedCardOf(const QString& orderId) const;
    // The list variant of an order's card, built whole (the board itself asks for desktop cards only).
    QWidget* orderCard(const GenericOrderPtr& order, QWidget* parent = nullptr);

private:
    void handleCommand(const DesktopWorkspaceCommand& command);
    void scheduleRebuild();
    void closeDetail();
    void select(const std::optional<QString>& orderId);
    GenericOrderPtr selectedOrder() const;
    GenericOrderPtr orderById(const QString& id) const;
    QList<GenericOrderItem> itemsOf(const QString& orderId) const;
    QWidget* cardFor(const GenericOrderPtr& order);
    QWidget* buildDetail(bool fullPage);
    QWidget* buildCatalog();
    QList<QWidget*> buildOnlineNotices();
    QCoro::Task<> addItemFromCatalog(ItemEntryLine line);
    QCoro::Task<> createOrder(OrdersStateFacade::CreateOrderArgs args);
    QCoro::Task<std::optional<Customer>> chooseOrCreateCustomer();
    QCoro::Task<> loadSecondaryData();
    QCoro::Task<> pushNeighbourPage(QString title, OrdersPushedPage page);
    QCoro::Task<> openClosedSession(QString sessionId);
    void showMessage(const QString& text);

    const DesktopScope& m_scope;
    AppState& m_state;
    const AppLocalizations& m_l10n;
    DesktopWorkspaceController& m_workspace;
    OrdersPageNeighbours m_neighbours;
    std::function<PrintDependencies()> m_printDependencies;
    OrdersBoardModel m_model;
    OrdersBoardInputs m_inputs;
    QList<GenericOrderPtr> m_orders;
    OrderItemsById m_itemsByOrder;
    QList<Customer> m_customers;
    QList<DeliveryCourier> m_couriers;
    OrdersStatusFilter m_filter = OrdersStatusFilter::open;
    bool m_loading = true;
    bool m_saving = false;
    bool m_customersLoading = true;
    std::optional<QString> m_selectedOrderId;
    bool m_catalogOpen = false;
    DesktopCatalogDensity m_density = DesktopCatalogDensity::large;
    lan::GarcomHostStatus m_hostStatus = lan::GarcomHostStatus::stopped;
    QHash<QString, QPointer<DesktopOrderCard>> m_cards;
    // Imported online orders: the column holding the card and the progress strip under it.
    QHash<QString, QPointer<QWidget>> m_onlineHosts;
    QHash<QString, Json> m_pendingRaw;
    int m_detailGeneration = 0;

    ChangeNotifier::ListenerId m_stateListener = 0;
    quint64 m_orderChanges = 0;
    quint64 m_customerChanges = 0;
    QTimer* m_tick;
    QTimer* m_coalesce;
    ForcedSyncThrottle* m_sync;
    OrdersLanStatus* m_lan;
    DesktopOrdersLayout* m_layout;
};

} // namespace mesavo::ui
