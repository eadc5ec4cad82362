#pragma once

#include "models/delivery_courier.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class MoneyLineEdit;

// Who delivers and what the delivery costs: a dropdown of the active couriers (or none, or a name typed
// freely), the name field (always editable) and the cost field. The caller keeps the chosen courier: the
// editor reports each choice and shows what it is given. Used by the new-order form, the ticket's delivery
// data and the waiter terminal.
class DeliveryCourierEditor : public QFrame {
    Q_OBJECT
public:
    using QuickAdd = std::function<QCoro::Task<std::optional<DeliveryCourier>>()>;
    using Changed = std::function<void(const std::optional<DeliveryCourier>&)>;

    struct Args {
        QList<DeliveryCourier> couriers; // active and inactive
        std::optional<QString> selectedCourierId;
        QString nameText;
        QString costText;
        QString localeName; // the money field's form
        QString prefix;
        Changed onChanged;
        QuickAdd onQuickAdd; // empty: no quick-add button
    };

    DeliveryCourierEditor(const AppLocalizations& l10n, Args args, QWidget* parent = nullptr);

    // The caller's choice and list changed (after a quick add, say): the dropdown follows.
    void setCouriers(QList<DeliveryCourier> couriers, std::optional<QString> selectedCourierId);
    QString nameText() const;
    QString costText() const;
    QLineEdit* nameField() const { return m_name; }
    MoneyLineEdit* costField() const { return m_cost; }
    QComboBox* choiceBox() const { return m_choice; }

private:
    void rebuildChoices();
    void choose(const QString& value);
    QCoro::Task<> quickAdd();

    const AppLocalizations& m_l10n;
    Args m_args;
    QComboBox* m_choice;
    QToolButton* m_quickAdd = nullptr;
    QLineEdit* m_name;
    MoneyLineEdit* m_cost;
};

} // namespace mesavo::ui
