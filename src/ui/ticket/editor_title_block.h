#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace mesavo::ui {

// A line editor's heading: its title over the product's name in grey.
QVBoxLayout* editorTitleBlock(const QString& title, const QString& productName, QWidget* parent);

} // namespace mesavo::ui
