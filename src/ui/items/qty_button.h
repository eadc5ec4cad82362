#pragma once

#include "kit/material_icon.h"

#include <QToolButton>
#include <functional>

namespace mesavo::ui {

// The 34 px square step button of quantities: tinted with the brand colour while enabled, grey otherwise.
class QtyButton : public QToolButton {
    Q_OBJECT
public:
    QtyButton(MaterialIcon icon, std::function<void()> onTap, bool enabled = true, QWidget* parent = nullptr);
    void setTapEnabled(bool enabled);

private:
    void restyle();
};

} // namespace mesavo::ui
