#pragma once

#include "catalog/menu_image_pick.h"

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The new-note dialog: the trimmed text, or none when cancelled. A blank note keeps it open.
QCoro::Task<std::optional<QString>> showNewNoteDialog(QWidget* parent, const AppLocalizations& l10n);

// One image through the desktop's file dialog; a second pick while one is open fails as "already_active".
class FileDialogMenuImagePicker : public catalog::MenuImagePicker {
public:
    FileDialogMenuImagePicker(const AppLocalizations& l10n, QWidget* parent) : m_l10n(l10n), m_parent(parent) {}
    QCoro::Task<std::optional<QString>> pickImage() override;

private:
    const AppLocalizations& m_l10n;
    QPointer<QWidget> m_parent;
};

} // namespace mesavo::ui
