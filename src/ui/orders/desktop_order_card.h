#pragma once

#include "kit/material_icon.h"
#include "models/currency_format.h"
#include "models/order_enums.h"
#include "models/order_financial_check.h"
#include "orders/board/orders_board_model.h"

#include <QFrame>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QMenu;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class ElidedLabel;
class IconLabel;
class OrderFinancialStatusPill;

// The status pill of an order: "Fechado" in red for a closed order, "Aberto" otherwise.
void setOrderStatusPill(QLabel* pill, const AppLocalizations& l10n, GenericOrderStatus status);

// One local order on the desktop board: type, title, number, status word, total, elapsed time, item count,
// the two pills and the order's menu. It computes nothing: setData hands it every text and flag, and a card
// kept by the board is refreshed in place.
class DesktopOrderCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDenseWidth = 720;
    static constexpr int kOneRowFiguresWidth = 310;
    static inline const QColor kOpenAccent{0xB9, 0x4C, 0x2D};
    static inline const QColor kOtherAccent{0x81, 0x79, 0x74};
    static inline const QColor kDeleteColor{0xC9, 0x37, 0x37};
    static QColor typeColor(GenericOrderType type);
    static MaterialIcon typeIcon(GenericOrderType type);

    struct Data {
        QString orderId;
        GenericOrderType type = GenericOrderType::mesa;
        GenericOrderStatus status = GenericOrderStatus::open;
        std::optional<int> orderNumber;
        QString title;
        QString totalText;
        QString elapsedText;
        int itemCount = 0;
        bool isOpen = false;
        bool canDelete = false;
        bool selected = false;
        OrderFinancialCheck check;
        bool operator==(const Data&) const;
    };

    DesktopOrderCard(const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setData(const Data& data, const CurrencyFormat& money);
    const Data& data() const { return m_data; }
    // The entries the menu offers now.
    QList<OrderMenuEntry> menuEntries() const;
    // What choosing an entry does (the menu's own path).
    void choose(const OrderMenuEntry& entry);
    bool isDense() const { return m_dense; }
    bool figuresInOneRow() const { return m_oneRow; }
    bool isHovered() const { return m_hovered; }
    QColor accent() const { return m_data.isOpen ? kOpenAccent : kOtherAccent; }
    QString statusWord() const;
    QString numberText() const;

Q_SIGNALS:
    void tapped();
    void toggleOpenRequested();
    void deleteRequested();
    void menuActionChosen(mesavo::OrderListItemMenuAction action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void refreshLook();
    void arrange();
    void openMenu();

    const AppLocalizations& m_l10n;
    Data m_data;
    bool m_hasData = false;
    bool m_hovered = false;
    bool m_dense = false;
    bool m_oneRow = true;
    QFrame* m_bar;
    QFrame* m_typeTile;
    IconLabel* m_typeIcon;
    ElidedLabel* m_title;
    QLabel* m_number;
    QLabel* m_dot;
    QLabel* m_statusWord;
    QToolButton* m_menuButton;
    QWidget* m_totalBox;
    QLabel* m_totalCaption;
    QLabel* m_total;
    QWidget* m_meta;
    QLabel* m_elapsed;
    QLabel* m_items;
    QGridLayout* m_figures;
    QLabel* m_statusPill;
    OrderFinancialStatusPill* m_financialPill;
    QLabel* m_chevron;
};

} // namespace mesavo::ui
