#pragma once

#include "models/change_notifier.h"
#include "models/garcom_update.h"
#include "models/generic_order_item.h"
#include "models/product.h"
#include "shell/desktop_scope.h"

#include <QFrame>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mesavo::ui {

class CapsulePulse;
class UpdateCapsule;

// Where every change of a ticket row goes; the row itself changes nothing.
struct TicketItemCallbacks {
    // The index is the row's position in the ticket's full list of lines.
    std::function<void(const Product&, const GenericOrderItem&, int index)> onEditNote;
    std::function<void(const Product&, const GenericOrderItem&, int index)> onEditAdditions;
    std::function<void(const GenericOrderItem&, int index)> onRemove;
    std::function<void()> onRefresh; // never called by the row
    std::function<QCoro::Task<bool>(GenericOrderItem line, int quantity, int index)> onQuantityChange;
    std::function<QCoro::Task<bool>(GenericOrderItem line, double kilograms, int index)> onWeightChange;
    std::function<void(const GenericOrderItem&, bool served, int index)> onServedChange;
};

// The "SERVIDO" mark: the label in its colour on a faint pill of it.
class TicketPill : public QFrame {
    Q_OBJECT
public:
    TicketPill(const QString& label, const QColor& color, QWidget* parent = nullptr);
};

// Puts a pulsing tag of a waiter update's kind in front of a row while the flag is on; at rest the tag is
// gone and the pulse stands at full opacity.
class BlinkingItemWrapper : public QWidget {
    Q_OBJECT
public:
    BlinkingItemWrapper(const AppLocalizations& l10n, QWidget* child, QWidget* parent = nullptr);

    void setBlink(bool shouldBlink, std::optional<GarcomUpdateType> type);
    bool isBlinking() const;
    UpdateCapsule* tag() const { return m_tag; }

private:
    const AppLocalizations& m_l10n;
    UpdateCapsule* m_tag;
    CapsulePulse* m_pulse;
};

// One order line on the ticket: collapsed, what was ordered and its total; expanded, the breakdown and a
// bar of controls. A tap outside the controls toggles the expansion, read-only or not.
class TicketItemTile : public QWidget {
    Q_OBJECT
public:
    TicketItemTile(const DesktopScope& scope, QString orderId, GenericOrderItem item, int index,
                   std::shared_ptr<QSet<int>> expandedIndexes, TicketItemCallbacks callbacks, bool readOnly,
                   QWidget* parent = nullptr);
    ~TicketItemTile() override;

    // Updates the row in place (the ticket keeps its rows across reloads).
    void setItem(GenericOrderItem item, int index, bool readOnly);
    const GenericOrderItem& item() const { return m_item; }
    int index() const { return m_index; }
    bool isExpanded() const { return m_expanded->contains(m_index); }
    BlinkingItemWrapper* wrapper() const { return m_wrapper; }

    // The plus button's road: the checks, then onQuantityChange awaited.
    QCoro::Task<> addUnit();
    void toggle();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void rebuildIfChanged();
    QString lookKey() const;
    void buildCollapsed(QVBoxLayout* column, const Product& product);
    void buildExpanded(QVBoxLayout* column, const Product& product);
    QWidget* controlBar(const Product& product);

    const DesktopScope& m_scope;
    QString m_orderId;
    GenericOrderItem m_item;
    int m_index;
    std::shared_ptr<QSet<int>> m_expanded;
    TicketItemCallbacks m_callbacks;
    bool m_readOnly;
    QFrame* m_card;
    QWidget* m_cardBody = nullptr;
    BlinkingItemWrapper* m_wrapper;
    ChangeNotifier::ListenerId m_listener = 0;
    QString m_lookKey; // what the row was last built from
};

} // namespace mesavo::ui
