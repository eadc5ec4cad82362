#pragma once

#include "kit/material_icon.h"
#include "orders/board/orders_board_model.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The tall order card: type badge, title, author and number, the tag row, three metrics, an optional
// progress strip and supporting line, the menu and the close/reopen button. It computes nothing; the online
// orders' pending card wraps it with its own trailing control and the highlight.
class OrderListItemCard : public QFrame {
    Q_OBJECT
public:
    static inline const QColor kSettledAccent{0x3F, 0x91, 0x4D};
    static inline const QColor kOpenAccent{0xB9, 0x4C, 0x2D};
    static inline const QColor kOtherAccent{0x85, 0x85, 0x85};

    struct Fields {
        QString orderId;
        GenericOrderType type = GenericOrderType::mesa;
        std::optional<int> orderNumber;
        QWidget* statusPill = nullptr;    // taken over by the card
        QWidget* financialPill = nullptr; // taken over by the card
        QWidget* updateBadge = nullptr;
        std::optional<QString> supportingText;
        QWidget* trailingAction = nullptr;
        QWidget* progress = nullptr;
        bool showMenu = true;
        QString title;
        QString totalText;
        QString authorLabel;
        QString elapsedText;
        MaterialIcon typeIcon = MaterialIcon::tableRestaurant;
        bool isOpen = false;
        bool isSettled = false;
        bool highlight = false;
        bool createdByServer = false;
        bool canDelete = false;
        std::function<void()> onTap;
        std::function<void()> onToggleOpen;
        std::function<void()> onDelete;
        std::function<void()> onIconTap;
        std::function<void(OrderListItemMenuAction)> onMenuAction;
    };

    OrderListItemCard(const AppLocalizations& l10n, Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return m_fields; }
    QColor accent() const;
    QString authorText() const;
    QList<OrderMenuEntry> menuEntries() const;
    void choose(const OrderMenuEntry& entry);
    void setHighlight(bool on);
    bool isPulsing() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshBorder(double glow);
    void openMenu();

    const AppLocalizations& m_l10n;
    Fields m_fields;
    QToolButton* m_menuButton = nullptr;
    QFrame* m_divider = nullptr;
    QPointer<QVariantAnimation> m_glow;
};

} // namespace mesavo::ui
