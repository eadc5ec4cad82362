#pragma once

#include "kit/material_icon.h"

#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui::orders {

// The accent of the desktop's primary actions.
inline constexpr const char* kAccent = "#CA4619";

// A label that shows user text as typed: never read as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);
// A caption above a field, the field with a leading icon; the caption is the field's placeholder too.
QWidget* labelledField(const QString& caption, QLineEdit* field, MaterialIcon icon, QWidget* parent);
// The heading of the order sheets: the icon in a tinted circle, the title on one line and a close button
// (object name closeName) that rejects the dialog.
QWidget* sheetHeading(const AppLocalizations& l10n, MaterialIcon icon, const QString& title, QDialog* dialog,
                      const QString& closeName, QWidget* parent);
QPushButton* actionButton(const QString& text, const char* kind, const QString& name, QWidget* parent);
// A square tile with a light accent background and the icon in the accent colour.
QWidget* accentIconTile(MaterialIcon icon, int size, QWidget* parent);

} // namespace mesavo::ui::orders
