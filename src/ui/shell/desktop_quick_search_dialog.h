#pragma once

#include "models/customer.h"
#include "models/generic_order.h"
#include "models/product.h"

#include "kit/rounded_dialog.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;

// Ctrl+K over the shell: one field searches the orders and the active products at once (five of each),
// with quick actions to a work area or a new order. A choice closes the dialog first, then is reported
// through the matching signal, which the shell turns into a destination switch and a workspace command.
// One result is highlighted (the first, then as Down and Up move it); Enter opens it. Enter on a focused
// button presses that button instead.
class DesktopQuickSearchDialog : public RoundedDialog {
    Q_OBJECT
public:
    DesktopQuickSearchDialog(const DesktopScope& scope, QWidget* parent);

    QString query() const { return m_query; }
    // The highlighted result's position among the orders and then the products; -1 for none.
    int highlightedIndex() const { return m_highlighted; }

Q_SIGNALS:
    void openOrder(const mesavo::GenericOrderPtr& order);
    void openProduct(const mesavo::Product& product);
    void selectDestination(int index);
    void createOrder();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildResults();
    void place();
    void highlight(int index);
    void openHighlighted();

    const DesktopScope& m_scope;
    QList<Customer> m_customers; // read once: the search looks their phones up while the dialog is open
    QString m_query;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_results;
    QVBoxLayout* m_resultsLayout;
    QList<QAbstractButton*> m_tiles;
    int m_highlighted = -1;
};

} // namespace mesavo::ui
