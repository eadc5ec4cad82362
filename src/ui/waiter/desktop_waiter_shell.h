#pragma once

// The whole window of a desktop in waiter mode: the connection to a store server (found on the network or
// typed), the automatic reconnects after a lost link, the server's open orders as cards, the ticket of
// the chosen one and order creation. Every bit of link state lives in the client; the shell reads it,
// listens to it and calls it.

#include "lan/client/local_net_client.h"
#include "models/garcom_order_summary.h"
#include "shell/desktop_scope.h"
#include "waiter/garcom_ticket_screen.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace mesavo::ui {

class ElidedLabel;

struct DesktopWaiterShellConfig {
    // Automatic reconnects after a lost link or a host stop, for as long as the terminal runs: the first
    // after reconnectFirstMs, each later one twice as long after the previous, never more than reconnectMaxMs.
    int reconnectFirstMs = 4000;
    int reconnectMaxMs = 15000;
    GarcomTicketConfig ticket;
};

// Header chip, tone and summary subtitle of a link status.
struct WaiterStatusTexts {
    QString chip;
    QString subtitle;
    QColor tone;
    bool online = false;
};
WaiterStatusTexts waiterStatusTexts(const AppLocalizations& l10n, lan::GarcomClientStatus status);

// "#007", "#1234", or "Pedido" without a number.
QString waiterOrderNumberText(const AppLocalizations& l10n, const GarcomOrderSummary& summary);
// A table numbered by its label reads "Mesa 7"; another label as typed; without one "Mesa", "Delivery" or
// "Balcão" by type.
QString waiterOrderTitle(const AppLocalizations& l10n, const GarcomOrderSummary& summary);
// The order's status in words ("Aberto"); a status this version does not know as sent.
QString waiterOrderStatusText(const AppLocalizations& l10n, const QString& status);
// 4 columns from 1500 pixels of grid, 3 from 1050, else 2.
int waiterGridColumns(int gridWidth);

// One order of the grid, updated in place when its summary changes.
class WaiterOrderCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 166;
    WaiterOrderCard(const AppLocalizations& l10n, const CurrencyFormat& money, GarcomOrderSummary summary,
                    QWidget* parent = nullptr);
    void setSummary(const GarcomOrderSummary& summary);
    void setSelected(bool selected);
    void setMoney(const CurrencyFormat& money);
    const GarcomOrderSummary& summary() const { return m_summary; }

Q_SIGNALS:
    void pressed(const QString& orderId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void restyle();

    const AppLocalizations& m_l10n;
    CurrencyFormat m_money;
    GarcomOrderSummary m_summary;
    bool m_selected = false;
    class IconLabel* m_icon;
    ElidedLabel* m_title;
    QLabel* m_number;
    QLabel* m_items;
    QLabel* m_total;
    QLabel* m_status;
    QLabel* m_ready;
};

class DesktopWaiterShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 1120;
    static constexpr int kFloatingTicketFrom = 1050;
    static constexpr int kWideTicketFrom = 1460;

    DesktopWaiterShell(const DesktopScope& scope, lan::LocalNetClient& client, std::function<QCoro::Task<>()> onSwitchMode,
                       DesktopWaiterShellConfig config = {}, QWidget* parent = nullptr);
    ~DesktopWaiterShell() override;

    int pageIndex() const { return m_pageIndex; }
    void showPage(int index);
    lan::GarcomClientStatus status() const { return m_status; }
    const QList<GarcomOrderSummary>& orders() const { return m_orders; }
    const std::optional<GarcomOrderSummary>& selectedOrder() const { return m_selected; }
    GarcomTicketScreen* ticket() const { return m_ticket; }
    std::optional<QString> errorText() const { return m_errorText; }
    int reconnectAttempts() const { return m_reconnectAttempts; }
    bool reconnectPending() const { return m_reconnectTimer.isActive() || m_attemptRunning; }
    // What every page says about the link while it is down: reconnecting (lost, or the host stopped) or
    // refused by the host; empty while there is nothing to say.
    QString linkNotice() const;
    bool isReconnecting() const { return m_notice == LinkNotice::linkLost || m_notice == LinkNotice::hostStopped; }
    bool isLoadingSettings() const { return m_loadingSettings; }
    bool isSearching() const { return m_searching; }
    int gridColumns() const { return m_columns; }
    WaiterOrderCard* card(const QString& orderId) const { return m_cards.value(orderId); }
    bool isCompact() const { return width() < kCompactBelow; }

    void selectOrder(const QString& orderId);
    void closeTicket();
    QCoro::Task<> connectManually();
    QCoro::Task<> discoverAndConnect();
    QCoro::Task<> disconnectLink(bool forget = false);
    QCoro::Task<> switchToServer();
    QCoro::Task<> createOrder();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> loadSettings();
    bool validateIdentity();
    bool validateName();
    void onStatusChanged(lan::GarcomClientStatus status);
    void onLinkDown();
    void scheduleReconnect();
    QCoro::Task<> reconnectOnce();
    void onOrders(const QList<GarcomOrderSummary>& orders);
    void onError(const QString& message);

    QWidget* buildSidebar();
    QWidget* buildHeader();
    QWidget* buildOrdersPage();
    QWidget* buildConnectionPage();
    WaiterStatusTexts statusTexts() const;
    void refreshSidebar();
    void refreshNotice();
    void refreshHeader();
    void refreshConnection();
    void refreshOrdersPage();
    void refreshGrid();
    void placeTicket();
    void placePanels();

    const DesktopScope& m_scope;
    lan::LocalNetClient& m_client;
    std::function<QCoro::Task<>()> m_onSwitchMode;
    DesktopWaiterShellConfig m_config;

    lan::GarcomClientStatus m_status = lan::GarcomClientStatus::disconnected;
    QList<GarcomOrderSummary> m_orders;
    std::optional<GarcomOrderSummary> m_selected;
    int m_pageIndex = 0;
    bool m_loadingSettings = true;
    bool m_searching = false;
    bool m_manualDisconnect = false;
    bool m_hadConnection = false;
    int m_reconnectAttempts = 0;
    QTimer m_reconnectTimer;
    bool m_attemptRunning = false;
    enum class LinkNotice { none, linkLost, hostStopped, refused };
    LinkNotice m_notice = LinkNotice::none;
    QString m_refusal;
    std::optional<QString> m_errorText;
    bool m_nameErrorShown = false;

    // Sidebar.
    QFrame* m_sidebar = nullptr;
    QWidget* m_brandTexts = nullptr;
    QPushButton* m_navOrders = nullptr;
    QPushButton* m_navConnection = nullptr;
    QPushButton* m_switchFull = nullptr;
    QToolButton* m_switchCompact = nullptr;
    // Header.
    QLabel* m_headerTitle = nullptr;
    ElidedLabel* m_headerEndpoint = nullptr;
    QLabel* m_statusChip = nullptr;
    QPushButton* m_newOrder = nullptr;
    QToolButton* m_menuButton = nullptr;
    QLabel* m_noticeBar = nullptr;
    // Pages.
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_ordersStack = nullptr;
    QWidget* m_emptyState = nullptr;
    class IconLabel* m_emptyIcon = nullptr;
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptySubtitle = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QWidget* m_ordersArea = nullptr;
    QScrollArea* m_gridScroll = nullptr;
    QWidget* m_gridHost = nullptr;
    QGridLayout* m_grid = nullptr;
    QHash<QString, WaiterOrderCard*> m_cards;
    QList<QString> m_gridOrder;
    QList<WaiterOrderCard*> m_gridCards; // in m_orders' order, as last applied
    int m_columns = 2;
    QWidget* m_veil = nullptr;
    QPointer<GarcomTicketScreen> m_ticket;
    // Connection page.
    QStackedWidget* m_connectionStack = nullptr;
    QWidget* m_panels = nullptr;
    QBoxLayout* m_panelsLayout = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_nameError = nullptr;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_connect = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_summarySubtitle = nullptr;
    QLabel* m_infoServer = nullptr;
    QLabel* m_infoPort = nullptr;
    QLabel* m_infoState = nullptr;
    QPushButton* m_disconnect = nullptr;
    QPushButton* m_forget = nullptr;
};

} // namespace mesavo::ui
