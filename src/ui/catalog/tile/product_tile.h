#pragma once

#include "models/product.h"

#include <QFrame>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QHBoxLayout;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// One product's row in the catalog: name, code, badges, price, the unit stepper and the "more" menu. It is
// refreshed in place from the product record; every action goes to the state or to the given callbacks.
class ProductTile : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openEditor;
        std::function<void()> remove;
        std::function<void(Product)> editProduct; // the copy made by "dup_weight"
    };

    ProductTile(AppState& state, const AppLocalizations& l10n, Product product, Actions actions, QWidget* parent = nullptr);

    const Product& product() const { return m_product; }
    // Redraws only what changed; the same record with the same stock switch does nothing.
    void setProduct(const Product& product);
    void setActions(Actions actions) { m_actions = std::move(actions); }

    QMenu* showMenu();
    void handleMenu(const QString& value);
    QCoro::Task<> showSetStockDialog(bool setMode);
    QCoro::Task<> attemptActivate();
    QCoro::Task<> duplicateAsWeight();

    // The shared look of the rows, set once on a container of many.
    static QString styleSheet();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh(bool force);
    // Runs a state call; a refusal shows its text.
    void runStateCall(QCoro::Task<> call, const char* context);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    Product m_product;
    Actions m_actions;
    bool m_stockControl = false;
    QLabel* m_name;
    QLabel* m_code;
    QWidget* m_badges;
    QHBoxLayout* m_badgesLayout;
    QLabel* m_price;
    QWidget* m_stepper;
    QLabel* m_stepperValue;
    QToolButton* m_more;
};

} // namespace mesavo::ui
