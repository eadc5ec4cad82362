#pragma once

#include "models/customer.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class MoneyLineEdit;

// Registers or edits a delivery customer: name, address, number, phone and default fee. Validates on
// submit and hands the record over; it stores nothing. Desktop layout: a 760 x 570 dialog
// ("desktop-customer-form"); otherwise the bottom-sheet layout of the waiter terminal.
class CustomerFormSheet : public QWidget {
    Q_OBJECT
public:
    struct Args {
        bool desktop = true;
        std::optional<Customer> customer; // none: a new customer
        QString localeName;               // the fee field's money form
        QString prefix;
    };

    CustomerFormSheet(const AppLocalizations& l10n, Args args, QWidget* parent = nullptr);

    // The form in its dialog; completes with the record, or none when it is closed.
    static QCoro::Task<std::optional<Customer>> open(QWidget* parent, const AppLocalizations& l10n, Args args);

    // Validates; when valid, disables the form and after 150 ms hands the record to onSaved.
    void submit();
    bool isSaving() const { return m_saving; }
    std::function<void(const Customer&)> onSaved;

Q_SIGNALS:
    void savingChanged(bool saving);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Customer record() const;
    QLabel* errorLabel(const QString& name);

    const AppLocalizations& m_l10n;
    Args m_args;
    bool m_saving = false;
    QLineEdit* m_name;
    QLineEdit* m_address;
    QLineEdit* m_number;
    QLineEdit* m_phone;
    MoneyLineEdit* m_fee;
    QLabel* m_nameError;
    QLabel* m_addressError;
    QLabel* m_numberError;
    QLabel* m_feeError;
    QBoxLayout* m_row; // number, phone and fee side by side when wide enough
};

} // namespace mesavo::ui
