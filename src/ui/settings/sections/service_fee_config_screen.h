#pragma once

#include "kit/material_icon.h"
#include "models/order_enums.h"

#include <QFrame>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLineEdit;
class QPushButton;

namespace mesavo::ui {

struct DesktopScope;

// How the service fee applies to new orders: not at all, one global percentage, or one per order type.
// Loads the state's configuration once; the fields keep what was typed while the mode changes.
class ServiceFeeConfigScreen : public QFrame {
    Q_OBJECT
public:
    ServiceFeeConfigScreen(const DesktopScope& scope, bool desktopMode, QWidget* parent = nullptr);

    ServiceFeeMode mode() const { return m_mode; }
    void chooseMode(ServiceFeeMode mode);
    bool isSaving() const { return m_saving; }
    QCoro::Task<> save();

    static int modeCardsPerRow(int width) { return width >= 760 ? 3 : 1; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildModes(QWidget* parent);
    QWidget* buildGlobal(QWidget* parent);
    QWidget* buildPerType(QWidget* parent);
    QLineEdit* percentField(const QString& name, const QString& hint, QWidget* parent);
    QWidget* feeField(MaterialIcon icon, const QString& title, QLineEdit* field, const QString& help, QWidget* parent);
    void applyMode();
    void setSaving(bool saving);

    const DesktopScope& m_scope;
    const bool m_desktop;
    ServiceFeeMode m_mode = ServiceFeeMode::none;
    bool m_saving = false;
    QLineEdit* m_global = nullptr;
    QLineEdit* m_mesa = nullptr;
    QLineEdit* m_balcao = nullptr;
    QLineEdit* m_delivery = nullptr;
    QWidget* m_globalPanel = nullptr;
    QWidget* m_perTypePanel = nullptr;
    QBoxLayout* m_modeRow = nullptr;
    QBoxLayout* m_typeRow = nullptr;
    QList<QWidget*> m_modeOptions;
    QList<QPushButton*> m_saveButtons;
};

} // namespace mesavo::ui
