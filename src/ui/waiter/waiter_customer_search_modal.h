#pragma once

// The waiter's pick of one of the host's customers for a delivery: a search over name, address and phone,
// and the list of what matched, as a bottom sheet.

#include "models/json_read.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The customers in the host's compact map form ("n" name, "a" address, "p" phone), filtered by a query.
// Each customer's lower-cased texts are made once, so a keystroke over thousands of customers is one walk.
class WaiterCustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NameRole = Qt::UserRole + 1, AddressRole, PhoneRole };

    WaiterCustomerListModel(const AppLocalizations& l10n, QList<Json> customers, QObject* parent = nullptr);

    // Lower-cased, not trimmed; empty shows every customer.
    void setQuery(const QString& query);
    int foundCount() const { return int(m_found.size()); }
    const Json& customerAt(int row) const { return m_customers.at(m_found.at(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Texts {
        QString name;
        QString address;
        QString phone;
    };
    const AppLocalizations& m_l10n;
    QList<Json> m_customers;
    QList<Texts> m_shown;   // as the host sent them
    QList<Texts> m_lowered; // for the search
    QList<int> m_found;
};

// One row: the person avatar, the name in semi-bold, the address with its pin and, when there is one,
// the phone; all painted as plain text.
class WaiterCustomerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class WaiterCustomerSearchModal : public QWidget {
    Q_OBJECT
public:
    // Three quarters of the window's height.
    static constexpr double kHeightFraction = 0.75;

    WaiterCustomerSearchModal(const AppLocalizations& l10n, QList<Json> customers, QWidget* parent = nullptr);

    // The chosen customer's map as it was given; none when the sheet is closed otherwise.
    static QCoro::Task<std::optional<Json>> show(QWidget* parent, const AppLocalizations& l10n, QList<Json> customers);

    QLineEdit* searchField() const { return m_search; }
    WaiterCustomerListModel* model() const { return m_model; }

Q_SIGNALS:
    void customerChosen(const mesavo::Json& customer);

private:
    void refilter();

    const AppLocalizations& m_l10n;
    QLineEdit* m_search;
    QToolButton* m_clear;
    QLabel* m_count;
    QStackedWidget* m_results;
    QListView* m_list;
    WaiterCustomerListModel* m_model;
};

} // namespace mesavo::ui
