#pragma once

#include "kit/material_icon.h"

#include <QPushButton>
#include <optional>

namespace mesavo::ui {

// A rounded action or filter chip with an optional leading icon (17 px).
class Chip : public QPushButton {
    Q_OBJECT
public:
    Chip(const QString& label, std::optional<MaterialIcon> icon = std::nullopt, QWidget* parent = nullptr);
};

} // namespace mesavo::ui
