#pragma once

#include "payments/payment_methods_manager_model.h"

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QListWidget;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The sheet in which the store reorders, adds, renames and removes its payment method names. Each edit is
// saved when it is made; the header's close and the finish button return the working list.
class PaymentMethodsManagerSheet : public QWidget {
    Q_OBJECT
public:
    PaymentMethodsManagerSheet(QStringList names, QString currencyCode, const AppLocalizations& l10n,
                               PaymentMethodsManagerModel::Saver save, QWidget* parent = nullptr);

    // 75 % of the window high; the list when closed by its buttons, none when dismissed.
    static QCoro::Task<std::optional<QStringList>> open(QWidget* parent, QStringList names, QString currencyCode,
                                                        const AppLocalizations& l10n,
                                                        PaymentMethodsManagerModel::Saver save);
    static QDialog* makeDialog(QWidget* parent, QStringList names, QString currencyCode, const AppLocalizations& l10n,
                               PaymentMethodsManagerModel::Saver save);

    const PaymentMethodsManagerModel& model() const { return m_model; }
    // A drop the list reports: the row and the drop index counting the dragged row still there.
    void dropRow(int from, int dropIndex);

private:
    void rebuild();
    void announce(const std::optional<QString>& message);
    QCoro::Task<> addNew();
    QCoro::Task<> rename(int index);
    void remove(int index);
    void finish();

    const AppLocalizations& m_l10n;
    PaymentMethodsManagerModel m_model;
    QListWidget* m_list;
    bool m_rebuilding = false;
};

} // namespace mesavo::ui
