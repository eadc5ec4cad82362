#pragma once

// The waiter terminal's screen of one order: the host's copy of the order and its lines, a filter, the
// totals and the order's actions. Every change is a command to the host; most are shown at once on the
// terminal's own copy, which the host's next detail replaces.

#include "lan/client/garcom_line_matching.h"
#include "lan/client/garcom_ticket_menu_sync.h"
#include "lan/client/local_net_client.h"
#include "models/garcom_order_summary.h"
#include "kit/snackbar.h"
#include "shell/desktop_scope.h"
#include "ticket/ticket_item_tile.h"
#include "ticket/ticket_texts.h"
#include "ticket/ticket_totals_panel.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace mesavo::ui {

class BottomSheet;
class TicketFiltersBar;
class TicketWatermark;
struct ItemEntryLine;

struct GarcomTicketConfig {
    int reloadDebounceMs = 300; // after the last orders list
    int detailWaitMs = 4000;
};

// The ticket's body: the filter pills, the rows over the watermark (or the empty text) and the totals.
// Rows are kept by their real index; it changes nothing itself.
class GarcomTicketContent : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        GenericOrderPtr order;
        TicketFilter filter = TicketFilter::all;
        std::function<void(TicketFilter)> onFilterChanged;
        QList<std::pair<int, GenericOrderItem>> lines; // shown lines with their real index
        std::shared_ptr<QSet<int>> expandedRows;
        TicketItemCallbacks callbacks;
        TicketTotalsData totals;
    };

    GarcomTicketContent(const DesktopScope& scope, Inputs inputs, QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    TicketItemTile* row(int realIndex) const { return m_rows.value(realIndex); }
    QList<int> rowIndexes() const { return m_rows.keys(); }
    TicketTotalsPanel* totalsPanel() const { return m_totals; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    const DesktopScope& m_scope;
    Inputs m_inputs;
    TicketFiltersBar* m_filters;
    QStackedWidget* m_stack;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    TicketWatermark* m_watermark;
    TicketTotalsPanel* m_totals;
    QMap<int, TicketItemTile*> m_rows;
};

class GarcomTicketScreen : public QWidget {
    Q_OBJECT
public:
    GarcomTicketScreen(const DesktopScope& scope, lan::LocalNetClient& client, GarcomOrderSummary summary,
                       std::function<void()> onClose, GarcomTicketConfig config = {}, QWidget* parent = nullptr);
    // Puts the desktop's own menu back at once and quietly, before any next ticket takes the state.
    ~GarcomTicketScreen() override;

    // Stops listening and puts the desktop's own menu back now; the owner then deletes the ticket later.
    void release();
    void setSummary(const GarcomOrderSummary& summary) { m_summary = summary; }

    const QString& orderId() const { return m_summary.id; }
    const GenericOrderPtr& order() const { return m_order; }
    const QList<GenericOrderItem>& items() const { return m_lines.items(); }
    quint64 generation() const { return m_lines.generation(); }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool isPrinting() const { return m_printing; }
    TicketFilter filter() const { return m_filter; }
    void setFilter(TicketFilter filter);
    GarcomTicketContent* content() const { return m_content; }
    int detailRequests() const { return m_detailRequests; }

    void loadOrderDetail();

    // The line edits; each names its line by the real index the matching rules find.
    QCoro::Task<bool> changeQuantity(GenericOrderItem line, int quantity, std::optional<lan::GarcomLineRef> hint);
    QCoro::Task<bool> changeWeight(GenericOrderItem line, double currentKg, std::optional<lan::GarcomLineRef> hint);
    QCoro::Task<> changeServed(GenericOrderItem line, bool served, std::optional<lan::GarcomLineRef> hint);
    QCoro::Task<> editNote(Product product, GenericOrderItem line, std::optional<lan::GarcomLineRef> row);
    QCoro::Task<> editAdditions(Product product, GenericOrderItem line, std::optional<lan::GarcomLineRef> row);
    QCoro::Task<> removeItem(GenericOrderItem line, std::optional<lan::GarcomLineRef> row);

    // Order actions.
    QCoro::Task<> openAddItem();
    QCoro::Task<bool> addLine(ItemEntryLine line);
    QCoro::Task<> openPayments();
    QCoro::Task<> openDelivery();

    // Printing and sharing (the host prints; the texts are built here).
    void printOrder();
    QCoro::Task<> sendPrintOrder(QString mode, std::optional<QString> sectorId = {});
    QString remotePrintFailureMessage(const QString& code) const;
    QCoro::Task<> shareOrder();
    QCoro::Task<QList<Customer>> loadServerCustomers();
    QCoro::Task<> shareDeliveryVersion(QList<Product> catalog);
    void launchToChat(const QString& text, bool closeShareSheet = true);

private:
    void rebuild();
    void rebuildHeader();
    void showDetail(const lan::GarcomOrderDetail& detail);
    void finishDetailWait();
    void injectMenu(const Json& menu, bool updateCache);
    QCoro::Task<> loadMenuAndInject();
    void showSendFailure();
    void showMessage(const QString& text, SnackbarTone tone = SnackbarTone::plain, int durationMs = 4000);
    bool isOpen() const;
    lan::ItemRef itemRef(const GenericOrderItem& line, int index) const;
    std::optional<int> expectedVersion() const;
    QString productName(const QString& productId) const;
    std::optional<lan::GarcomLineRef> rowRef(int index) const;
    void replaceLocally(int index, GenericOrderItem line);

    const DesktopScope& m_scope;
    lan::LocalNetClient& m_client;
    GarcomOrderSummary m_summary;
    std::function<void()> m_onClose;
    GarcomTicketConfig m_config;

    GenericOrderPtr m_order;
    lan::GarcomTicketLines m_lines;
    quint64 m_shownGeneration = 0; // the list the rows were last built from
    bool m_loading = true;
    std::optional<QString> m_errorMessage;
    TicketFilter m_filter = TicketFilter::all;
    std::shared_ptr<QSet<int>> m_expandedRows = std::make_shared<QSet<int>>();
    bool m_totalsExpanded = false;
    bool m_printing = false;
    lan::GarcomTicketProductCache m_productCache;
    QTimer m_reloadTimer;
    QTimer m_detailTimer;
    bool m_waitingDetail = false;
    int m_detailRequests = 0;
    bool m_released = false;

    QVBoxLayout* m_column;
    QStackedWidget* m_pages;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorText;
    QWidget* m_shownPage;
    QWidget* m_header = nullptr;
    QString m_headerKey;
    GarcomTicketContent* m_content = nullptr;
    QPointer<BottomSheet> m_addSheet;
    QPointer<BottomSheet> m_shareSheet;
};

} // namespace mesavo::ui
