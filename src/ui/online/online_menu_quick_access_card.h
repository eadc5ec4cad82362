#pragma once

// The small card of the board's online filter: the next step before online orders can come in (sign in,
// the business data, linking the device) or, when all is set, the menu's and the receiving's state with the
// receiving switch. Folded to one line when all is well; the fold is remembered.

#include "orders/orders_page_neighbours.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class PreferenceStore;
}

namespace mesavo::ui {

class OnlineMenuQuickAccessCard : public QFrame {
    Q_OBJECT
public:
    enum class State { account, profile, unavailable, operational };
    static inline const QString kCollapsedKey = QStringLiteral("orders_online_menu_card_collapsed_v1");

    OnlineMenuQuickAccessCard(const AppLocalizations& l10n, PreferenceStore& preferences, OnlineQuickAccessInputs inputs,
                              QWidget* parent = nullptr);

    State state() const;
    bool collapsed() const { return m_collapsed; }
    bool showsFolded() const;
    void setCollapsed(bool collapsed);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void build();
    void changeReceiving(bool enabled);
    void runAction();
    QColor accent() const;

    const AppLocalizations& m_l10n;
    PreferenceStore& m_preferences;
    OnlineQuickAccessInputs m_inputs;
    bool m_collapsed = true;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_body;
};

} // namespace mesavo::ui
