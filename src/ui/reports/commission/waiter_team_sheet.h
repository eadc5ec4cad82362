#pragma once

#include "models/garcom_client_info.h"
#include "models/generic_order.h"
#include "models/waiter_commission_member.h"
#include "state/orders/order_history.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
}

namespace mesavo::ui {

// The waiter names seen on the orders (creators, then the actors of their "created" entries) and on the
// host's terminals, trimmed, each once by exact text; blanks and "servidor" left out. A terminal counts by
// its given name only: its display name would enrol an unnamed terminal as "Garcom" + its address.
QStringList discoverWaiterNames(const QList<GenericOrderPtr>& orders, const QList<GarcomClientInfo>& clients);
// The same over every order's names as the history reader gives them, stored orders memory let go of included.
QStringList discoverWaiterNames(const OrderHistory::CreatorNames& orders, const QList<GarcomClientInfo>& clients);
// The team followed by one new member at 0 % for every discovered name that no member's name or alias
// already covers.
QList<WaiterCommissionMember> buildTeamEditingList(const QList<WaiterCommissionMember>& team, const QStringList& names,
                                                   qint64 nowMicroseconds);

// The commissions sheet's content: one row per member with its rate field and "Salvar comissões".
class WaiterTeamSheet : public QWidget {
    Q_OBJECT
public:
    WaiterTeamSheet(AppState& state, const AppLocalizations& l10n, QList<WaiterCommissionMember> members,
                    QWidget* parent = nullptr);

    const QList<WaiterCommissionMember>& members() const { return m_members; }
    // Checks every rate, then saves the rows one at a time; done() after a complete save.
    QCoro::Task<> save();

Q_SIGNALS:
    void done();

private:
    QWidget* memberEditor(int index, QWidget* parent);

    AppState& m_state;
    const AppLocalizations& m_l10n;
    QList<WaiterCommissionMember> m_members;
    bool m_saving = false;
};

} // namespace mesavo::ui
