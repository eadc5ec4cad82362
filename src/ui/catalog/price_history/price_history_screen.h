#pragma once

#include "models/change_notifier.h"
#include "models/price_history.h"
#include "models/product.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// One product's price changes, newest first, under its current price; redrawn when the state changes.
class PriceHistoryScreen : public QWidget {
    Q_OBJECT
public:
    PriceHistoryScreen(AppState& state, const AppLocalizations& l10n, Product product, QWidget* parent = nullptr);
    ~PriceHistoryScreen() override;

    void rebuild();

private:
    QWidget* buildEntry(const PriceHistory& entry, bool newest, bool oldest, QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    Product m_product;
    ChangeNotifier::ListenerId m_listener = 0;
    QVBoxLayout* m_holder;
    QWidget* m_body = nullptr;
};

// Pushes the screen over the work area that holds from; completes when it is closed.
QCoro::Task<> showPriceHistory(QWidget* from, AppState& state, const AppLocalizations& l10n, Product product);

} // namespace mesavo::ui
