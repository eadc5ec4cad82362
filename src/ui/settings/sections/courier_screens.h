#pragma once

#include "models/delivery_courier.h"

#include <QFrame>
#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;
class MoneyLineEdit;

// The courier form's fields and their check; the dialog and the sheet frame it.
class DeliveryCourierForm : public QWidget {
    Q_OBJECT
public:
    DeliveryCourierForm(const DesktopScope& scope, std::optional<DeliveryCourier> courier, bool dialogLayout,
                        QWidget* parent = nullptr);

    // The record the fields make, or none (the name shows its message) when they are refused.
    std::optional<DeliveryCourier> validated();
    static int twoColumnsFrom() { return 580; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    const DesktopScope& m_scope;
    std::optional<DeliveryCourier> m_courier;
    bool m_dialog;
    QLineEdit* m_name;
    QLineEdit* m_phone;
    MoneyLineEdit* m_cost;
    QPlainTextEdit* m_note;
    QLabel* m_nameError;
    QBoxLayout* m_pair = nullptr;
};

// The form as the desktop dialog or as a bottom sheet: the saved record, or none when it was closed. They
// store nothing.
QCoro::Task<std::optional<DeliveryCourier>> showDeliveryCourierFormDialog(QWidget* parent, const DesktopScope& scope,
                                                                          std::optional<DeliveryCourier> courier);
QCoro::Task<std::optional<DeliveryCourier>> showDeliveryCourierFormSheet(QWidget* parent, const DesktopScope& scope,
                                                                         std::optional<DeliveryCourier> courier);

// The couriers register: add and edit through the form, switch on and off. Each change is one courier
// read into the stored list and written back at once, so couriers stored meanwhile elsewhere stay.
class DeliveryCouriersScreen : public QFrame {
    Q_OBJECT
public:
    using FormOpener = std::function<QCoro::Task<std::optional<DeliveryCourier>>(QWidget*, std::optional<DeliveryCourier>)>;

    DeliveryCouriersScreen(const DesktopScope& scope, bool desktopMode, QWidget* parent = nullptr);

    const QList<DeliveryCourier>& couriers() const { return m_couriers; }
    // Replaces the form, for tests.
    void setFormOpener(FormOpener opener) { m_openForm = std::move(opener); }
    QCoro::Task<> openForm(std::optional<DeliveryCourier> courier);
    void toggleActive(const QString& id);
    static int rowOneLineFrom() { return 650; }

private:
    void reload();
    void render();
    // Stores one courier into the stored list; a form save then sorts it. Shows what was written.
    void store(const DeliveryCourier& courier, bool sort);
    QWidget* desktopRow(const DeliveryCourier& courier, QWidget* parent);
    QWidget* listCard(const DeliveryCourier& courier, QWidget* parent);
    QWidget* emptyState(QWidget* parent);

    const DesktopScope& m_scope;
    const bool m_desktop;
    QList<DeliveryCourier> m_couriers;
    FormOpener m_openForm;
    QVBoxLayout* m_root;
    QWidget* m_content = nullptr;
};

} // namespace mesavo::ui
