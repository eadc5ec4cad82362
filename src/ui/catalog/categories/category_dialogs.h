#pragma once

#include "kit/material_icon.h"
#include "kit/rounded_dialog.h"
#include "models/category.h"

#include <QPushButton>
#include <functional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace mesavo {
class AppLocalizations;
class AppState;
} // namespace mesavo

namespace mesavo::ui {

class IconLabel;

// One choice of a category's type: an icon box, the label and a round mark holding a check when chosen.
class CategoryTypeChip : public QPushButton {
    Q_OBJECT
public:
    CategoryTypeChip(const QString& label, MaterialIcon icon, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    QLabel* m_mark;
    bool m_selected = false;
};

// The new-category dialog. It writes nothing: the caller's action gets the trimmed name, the type and the
// sector id ("none" included) and the dialog closes.
class AddCategoryDialog : public RoundedDialog {
    Q_OBJECT
public:
    using AddAction = std::function<void(QString name, CategoryType type, QString sectorId)>;

    AddCategoryDialog(AppState& state, const AppLocalizations& l10n, AddAction onAdd, QWidget* parent);

    CategoryType type() const { return m_type; }
    const QString& sectorId() const { return m_sectorId; }
    void chooseType(CategoryType type);
    void submit();

private:
    void refreshTypeSection();
    void fitHeight();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    AddAction m_onAdd;
    QLineEdit* m_name;
    QList<CategoryTypeChip*> m_chips;
    QWidget* m_content = nullptr;
    QWidget* m_sectorBox;
    QComboBox* m_sector;
    CategoryType m_type = CategoryType::principal;
    QString m_sectorId;
};

// The edit dialog: saves through the state's updateCategory; a refusal keeps it open with the reason.
class EditCategoryDialog : public RoundedDialog {
    Q_OBJECT
public:
    EditCategoryDialog(AppState& state, const AppLocalizations& l10n, Category category, QWidget* parent);

    CategoryType type() const { return m_type; }
    const QString& sectorId() const { return m_sectorId; }
    bool linked() const { return m_linked; }
    void chooseType(CategoryType type);
    QCoro::Task<> save();

private:
    void refresh();

    AppState& m_state;
    const AppLocalizations& m_l10n;
    Category m_category;
    QLineEdit* m_name;
    QList<QPushButton*> m_segments;
    QWidget* m_sectorBox;
    QComboBox* m_sector;
    CategoryType m_type;
    QString m_sectorId;
    bool m_linked;
    bool m_saving = false;
};

// Both open modal over the parent and return at once.
AddCategoryDialog* showAddCategoryDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n,
                                         AddCategoryDialog::AddAction onAdd);
EditCategoryDialog* showEditCategoryDialog(QWidget* parent, AppState& state, const AppLocalizations& l10n,
                                           const Category& category);
// The catalog page's add action: the state's addCategory with the destination read from the sector id.
AddCategoryDialog::AddAction catalogAddCategoryAction(AppState& state);

} // namespace mesavo::ui
