#pragma once

#include "models/customer.h"
#include "models/delivery_courier.h"
#include "models/generic_order.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "printing/print_facade.h"
#include "printing/production_print_router.h"
#include "shell/desktop_scope.h"
#include "state/app_state_sync_service.h"
#include "ticket/ticket_controller.h"
#include "ticket/ticket_texts.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;
class QVBoxLayout;

namespace mesavo::ui {

class OrderTicketContent;
struct ItemEntryLine;

// The screen of one order: its lines with a filter, the totals and the order's actions. Every edit a row
// asks for goes to the application state here, awaited; a refusal is shown and changes nothing.
class OrderTicketScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        GenericOrderPtr order; // the state's own record, read afresh at every refresh
        std::function<QList<GenericOrderItem>()> loadItems;
        std::function<void()> onChanged; // tells the owner to refresh; the edits are in the state already
        std::optional<QList<Customer>> customers;
        QList<DeliveryCourier> couriers;
        bool desktopMode = false;
        bool showBackToOrders = false;
        std::function<void()> onClose;
        std::function<void()> onToggleOrderOpen;
        std::function<void()> onAddItemRequested;
        // Empty: the program's printers.
        std::function<PrintDependencies()> printDependencies;
        // How long a waiter's marks blink after an order event before they are cleared.
        int clearMarksAfterMs = 3000;
    };

    OrderTicketScreen(const DesktopScope& scope, Options options, QWidget* parent = nullptr);
    ~OrderTicketScreen() override;

    const TicketController& controller() const { return m_controller; }
    OrderTicketContent* content() const { return m_content; }
    const GenericOrderPtr& order() const { return m_options.order; }
    bool desktopMode() const { return m_options.desktopMode; }
    TicketFilter filter() const { return m_filter; }
    void setFilter(TicketFilter filter);
    // Rebuilds from the order and the controller's lines; rows are updated in place.
    void refresh();
    // Order events heard so far (each reloads and starts its own clearing of the waiter's marks).
    int orderEventsHeard() const { return m_eventsHeard; }

    // The handlers the rows, the bars and the headers call.
    QCoro::Task<> changeServed(GenericOrderItem line, bool served, int index);
    QCoro::Task<bool> changeQuantity(GenericOrderItem line, int quantity, int index);
    QCoro::Task<bool> changeWeight(GenericOrderItem line, double currentKg, int index);
    QCoro::Task<> removeLine(GenericOrderItem line, int index);
    QCoro::Task<> editNote(Product product, GenericOrderItem line, int index);
    QCoro::Task<> editAdditions(Product product, GenericOrderItem line, int index);
    void openAddItem();
    QCoro::Task<bool> addLine(ItemEntryLine line);
    QCoro::Task<> openPayments();
    QCoro::Task<> editServiceFee();
    QCoro::Task<> openDelivery();
    void openHistory();
    QCoro::Task<> printOrder();
    QCoro::Task<> shareOrder();

    // Printing: the preview, then the production tickets; the detailed receipt; the courier's receipt.
    QCoro::Task<> chooseProductionPrint(ProductionPrintMode mode, QString sectorId);
    QCoro::Task<> printProduction(QList<GenericOrderItem> items, ProductionPrintMode mode, bool pendingOnly,
                                  QString sectorId);
    QCoro::Task<> printDetailed();
    QCoro::Task<> printDeliveryReceipt();
    // Sharing: the chosen text through the chat link (copied when it cannot be opened).
    void sendToChat(const QString& text);
    QCoro::Task<> shareDeliveryVersion();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:

    void onOrderEvent();
    void rebuildHeader();
    Product productFor(const QString& productId, double fallbackPrice) const;
    // The state's refusal in the snackbar.
    void showRefusal(const std::exception_ptr& error);
    // Awaits one state call; a refusal shows the state's message (while the screen lives) and answers false.
    QCoro::Task<bool> awaitStateCall(QCoro::Task<> call);
    void showMessage(const QString& text);
    void changed();
    bool isOpen() const;
    PrintDependencies printDependencies() const;
    // The non-dismissible progress of a print; closed by the caller.
    QDialog* showPrintProgress();

    const DesktopScope& m_scope;
    Options m_options;
    TicketController m_controller;
    TicketFilter m_filter = TicketFilter::all;
    bool m_detailsExpanded = true;
    QVBoxLayout* m_column;
    QWidget* m_header = nullptr;
    QString m_headerKey;
    OrderTicketContent* m_content = nullptr;
    ChangeStream::ListenerId m_orderListener = 0;
    int m_eventsHeard = 0;
    QPointer<QDialog> m_shareSheet;
    // The add-item sheet while it is open; it goes when the order closes meanwhile.
    QPointer<QDialog> m_addItemSheet;
};

} // namespace mesavo::ui
