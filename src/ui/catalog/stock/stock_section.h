#pragma once

#include "models/change_notifier.h"

#include <QFrame>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

// The stock settings: the control switch, then while it is on the negative-stock switch and, while that is
// on, both floors. A plain view of the state: redrawn from it on every change, applied at once.
class StockSection : public QFrame {
    Q_OBJECT
public:
    StockSection(AppState& state, const AppLocalizations& l10n, QWidget* parent = nullptr);
    ~StockSection() override;

    void rebuild();

private:
    AppState& m_state;
    const AppLocalizations& m_l10n;
    ChangeNotifier::ListenerId m_listener = 0;
    QVBoxLayout* m_layout;
    QWidget* m_body = nullptr;
    bool m_queued = false;
};

} // namespace mesavo::ui
