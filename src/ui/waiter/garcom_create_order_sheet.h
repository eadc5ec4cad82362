#pragma once

// The form in which a waiter terminal creates an order on the store server: a table, a counter order or a
// delivery with its customer and courier. It hands the values to its create callback; only the customer
// and courier side requests go to the client directly.

#include "lan/client/local_net_client.h"
#include "kit/snackbar.h"
#include "shell/desktop_scope.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace mesavo::ui {

class DeliveryCourierEditor;
class ElidedLabel;

// Sends the order and gives the host's answer to it.
using GarcomCreateOrderCallback = std::function<QCoro::Task<lan::LocalNetCommandAnswer>(lan::CreateOrderRequest request)>;

class GarcomCreateOrderSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 680;
    static constexpr int kMaxHeight = 760;
    static constexpr int kWindowMargin = 28;
    // The host's caps for "label" and "courierNameSnapshot".
    static constexpr int kMaxTextLength = 200;
    static constexpr int kCustomerFieldHeight = 64;

    GarcomCreateOrderSheet(const DesktopScope& scope, lan::LocalNetClient& client, GarcomCreateOrderCallback onCreate,
                           QWidget* parent = nullptr);
    ~GarcomCreateOrderSheet() override;

    // The sheet in the kit's dialog over the parent's window; true once the host created the order.
    static QCoro::Task<bool> open(QWidget* parent, const DesktopScope& scope, lan::LocalNetClient& client,
                                  GarcomCreateOrderCallback onCreate);

    QWidget* footer() const { return m_footer; }
    GenericOrderType type() const { return m_type; }
    void setType(GenericOrderType type);
    bool isBusy() const { return m_busy; }
    const std::optional<Json>& selectedCustomer() const { return m_customer; }
    const std::optional<DeliveryCourier>& selectedCourier() const { return m_courier; }
    const QList<DeliveryCourier>& couriers() const { return m_couriers; }
    QString feeText() const { return m_feeText; }

    QCoro::Task<> create();
    QCoro::Task<> searchCustomers();
    QCoro::Task<> addNewCustomer();
    QCoro::Task<std::optional<DeliveryCourier>> addCourierQuickly();
    void clearCustomer();

Q_SIGNALS:
    void finished(bool created);

private:
    void refresh();
    void selectCustomer(Json customer, bool feeOnlyAboveZero = false);
    void rebuildCourierEditor();
    void showMessage(const QString& text, SnackbarTone tone);

    const DesktopScope& m_scope;
    lan::LocalNetClient& m_client;
    GarcomCreateOrderCallback m_onCreate;
    GenericOrderType m_type = GenericOrderType::mesa;
    QList<DeliveryCourier> m_couriers;
    std::optional<DeliveryCourier> m_courier;
    std::optional<Json> m_customer;
    bool m_busy = false;
    QString m_customerName;
    QString m_address;
    QString m_feeText = QStringLiteral("0");
    QString m_courierName;
    QString m_courierCost;

    QList<QPushButton*> m_typeChips;
    QLabel* m_labelTitle;
    QLineEdit* m_label;
    QWidget* m_labelBox;
    QWidget* m_deliveryBox;
    QPushButton* m_customerField;
    ElidedLabel* m_customerTitle;
    ElidedLabel* m_customerSubtitle;
    QPushButton* m_customerClear;
    QPushButton* m_newCustomer;
    QWidget* m_courierHost;
    DeliveryCourierEditor* m_courierEditor = nullptr;
    QPointer<QWidget> m_footer;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    QStackedWidget* m_submitFace;
};

} // namespace mesavo::ui
