#pragma once

#include "models/customer.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class CustomerListModel;

// What the order customer picker answers: a chosen customer, or the request to register a new one.
struct OrderCustomerPickerResult {
    bool createNew = false;
    std::optional<Customer> customer; // none when createNew

    static OrderCustomerPickerResult create() { return {true, std::nullopt}; }
    static OrderCustomerPickerResult chosen(Customer c) { return {false, std::move(c)}; }
};

// The search, the new-customer action and the results that both pickers show; names of its controls
// start with the prefix ("desktop-customer-picker", "delivery-customer-picker").
class CustomerPickerBody : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString prefix;
        bool countLine = true;  // the desktop picker counts what it found
        bool clearButton = true;
        bool detailedEmpty = false; // the delivery picker tells no customers apart from no results
    };
    CustomerPickerBody(const AppLocalizations& l10n, QList<Customer> customers, bool loading, Options options,
                       QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    CustomerListModel* model() const { return m_model; }

Q_SIGNALS:
    void customerChosen(int row);
    void createRequested();

private:
    void refresh();

    const AppLocalizations& m_l10n;
    Options m_options;
    bool m_loading;
    QLineEdit* m_search;
    QLabel* m_count = nullptr;
    QStackedWidget* m_results;
    QLabel* m_empty;
    QListView* m_list;
    CustomerListModel* m_model;
};

// The desktop picker of the new-order form (760 x 640 "desktop-customer-picker"); none when it is closed.
QCoro::Task<std::optional<OrderCustomerPickerResult>> showOrderCustomerPickerSheet(QWidget* parent,
                                                                                   const AppLocalizations& l10n,
                                                                                   QList<Customer> customers,
                                                                                   bool loading);

// The bottom-sheet picker used when an open order becomes a delivery: at most 76 % of the window height.
struct DeliveryCustomerPickerAnswer {
    bool create = false; // the "create" answer
    std::optional<Customer> customer;
};
class DeliveryCustomerPickerSheet {
public:
    static constexpr double kMaxHeightFraction = 0.76;
    static QCoro::Task<std::optional<DeliveryCustomerPickerAnswer>> open(QWidget* parent, const AppLocalizations& l10n,
                                                                         QList<Customer> customers, bool loading);
};

} // namespace mesavo::ui
