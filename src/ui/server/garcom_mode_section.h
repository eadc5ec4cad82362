#pragma once

#include "models/change_notifier.h"

#include <QFrame>

class QCheckBox;

namespace mesavo::ui {

struct DesktopScope;

// Whether waiter terminals may take payments: one switch on the state's flag, redrawn when the state
// notifies.
class GarcomModeSection : public QFrame {
    Q_OBJECT
public:
    explicit GarcomModeSection(const DesktopScope& scope, QWidget* parent = nullptr);
    ~GarcomModeSection() override;

private:
    const DesktopScope& m_scope;
    QCheckBox* m_switch;
    ChangeNotifier::ListenerId m_listener = 0;
};

} // namespace mesavo::ui
