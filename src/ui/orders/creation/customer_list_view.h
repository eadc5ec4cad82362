#pragma once

#include "models/customer.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace mesavo::ui {

// The customers found by the pickers' search, as rows of a list view: only the visible rows are painted,
// so a long customer list stays responsive.
class CustomerListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1 };

    CustomerListModel(QList<Customer> customers, QString notInformed, QObject* parent = nullptr);

    void setQuery(const QString& query);
    const QList<Customer>& found() const { return m_found; }
    bool hasCustomers() const { return !m_all.isEmpty(); }
    const Customer& customerAt(int row) const { return m_found.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Customer> m_all;
    QList<Customer> m_found;
    QString m_notInformed;
};

// A white tile per customer: the person icon in a circle, the name over the address line (both cut with
// an ellipsis, painted as plain text) and a chevron.
class CustomerTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list view the pickers show their results in.
QListView* makeCustomerListView(CustomerListModel* model, QWidget* parent);

} // namespace mesavo::ui
