#pragma once

#include "kit/material_icon.h"
#include "lan/local_net_types.h"
#include "server/lan_admin_context.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPair>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace mesavo {
class AppLocalizations;
namespace lan {
class LocalNetService;
}
} // namespace mesavo

namespace mesavo::ui {

struct DesktopScope;
class IconLabel;

inline constexpr const char* kWaiterTeamCardCollapsedKey = "orders_waiter_team_card_collapsed_v1";

// What one state of the card shows.
struct WaiterTeamCardCopy {
    enum class Kind { discover, pending, waiting, online, off };
    Kind kind = Kind::discover;
    MaterialIcon icon = MaterialIcon::group;
    QString title;
    QString subtitle;
    QColor color;

    // First match: never used and off, waiting for approval, waiting for a waiter, online, switched off.
    static WaiterTeamCardCopy of(const AppLocalizations& l10n, lan::GarcomHostStatus status, int approved, int pending,
                                 int trusted);
};

// The orders screen's card of the waiters' network: one line of title and one of subtitle, or folded into
// a chip. The fold is remembered, except that the card unfolds itself while something needs attention.
class WaiterTeamStatusCard : public QFrame {
    Q_OBJECT
public:
    static constexpr double kFlingVelocity = 220;

    WaiterTeamStatusCard(const DesktopScope& scope, LanAdminContext context, std::function<void()> onOpen,
                         QWidget* parent = nullptr);

    bool collapsedPreference() const { return m_collapsed; }
    bool shownCollapsed() const { return m_shownCollapsed; }
    const WaiterTeamCardCopy& copy() const { return m_copy; }
    void setOnOpen(std::function<void()> onOpen) { m_onOpen = std::move(onOpen); }
    // A vertical fling's end, in pixels per second (upward negative).
    void fling(double velocity);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refresh();
    void setCollapsed(bool collapsed);
    void open();
    void animateTo(bool collapsed);

    const DesktopScope& m_scope;
    LanAdminContext m_context;
    std::function<void()> m_onOpen;
    lan::LocalNetService* m_service;
    bool m_collapsed = false;
    bool m_shownCollapsed = false;
    bool m_attention = false;
    WaiterTeamCardCopy m_copy;

    QStackedLayout* m_stack;
    QWidget* m_expanded;
    QWidget* m_chip;
    QFrame* m_iconSquare;
    IconLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    IconLabel* m_chevron;
    QPushButton* m_collapse;
    QFrame* m_chipSquare;
    IconLabel* m_chipIcon;
    QLabel* m_chipTitle;
    IconLabel* m_chipArrow;

    // The drag: positions with their event times, for the velocity of the last 100 ms.
    QList<QPair<quint64, double>> m_drag;
    bool m_dragging = false;
    bool m_moved = false;
};

} // namespace mesavo::ui
