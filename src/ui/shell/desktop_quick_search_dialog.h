#pragma once

#include "models/generic_order.h"
#include "models/product.h"

#include "kit/rounded_dialog.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace mesavo {
class AppState;
}

namespace mesavo::ui {

// Ctrl+K over the shell: one field searches the orders and the active products at once (five of each),
// with quick actions to a work area or a new order. A choice closes the dialog first, then is reported
// through the matching signal, which the shell turns into a destination switch and a workspace command.
class DesktopQuickSearchDialog : public RoundedDialog {
    Q_OBJECT
public:
    DesktopQuickSearchDialog(AppState& state, QWidget* parent);

    QString query() const { return m_query; }

Q_SIGNALS:
    void openOrder(const mesavo::GenericOrderPtr& order);
    void openProduct(const mesavo::Product& product);
    void selectDestination(int index);
    void createOrder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildResults();
    void place();

    AppState& m_state;
    QString m_query;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QWidget* m_results;
    QVBoxLayout* m_resultsLayout;
};

} // namespace mesavo::ui
