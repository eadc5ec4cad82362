#pragma once

#include "kit/material_icon.h"
#include "models/order_enums.h"

#include <QPushButton>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class IconLabel;

// The label of an open order's table (a number or a name): completes with the trimmed text, or none when
// it is closed. OK is enabled only while the text is not blank.
class TableLabelSheet {
public:
    static QCoro::Task<std::optional<QString>> open(QWidget* parent, const AppLocalizations& l10n,
                                                    std::optional<QString> currentLabel);
};

// The new type of an open order among table, counter and delivery, the current one shown selected;
// completes with the chosen type (the current one too), or none when it is closed.
class OrderTypePickerSheet {
public:
    static QCoro::Task<std::optional<GenericOrderType>> open(QWidget* parent, const AppLocalizations& l10n,
                                                             GenericOrderType current);
};

// One full-width option: the icon in a circle, the label, and a check (selected) or a chevron.
class OrderTypeOptionTile : public QPushButton {
    Q_OBJECT
public:
    OrderTypeOptionTile(MaterialIcon icon, const QString& label, bool selected, QWidget* parent = nullptr);
    bool isSelectedTile() const { return m_selected; }
    IconLabel* trailingIcon() const { return m_trailing; }

private:
    bool m_selected;
    IconLabel* m_trailing;
};

} // namespace mesavo::ui
