#pragma once

#include "items/item_line_rules.h"
#include "items/stock_settings.h"
#include "models/currency_format.h"
#include "models/product.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class ObservationChipField;
class QtyButton;

// What the unit and weight sheets show, derived by the flow on every rebuild.
struct ItemConfigView {
    Product product;
    bool weightLine = false;
    StockSettings settings;
    QList<Product> offeredAdditions;
    int quantity = 1;
    double weight = 0.25;
    QString weightText;
    ItemAdditions additions;
    QStringList chosenQuickNotes;
    QString noteText;

    // What the sheet's widgets are made of; anything else is refreshed in place.
    QString structureKey() const;
};

// The unit sheet (quantity, stock line) and the weight sheet (weight input and chips), both with the
// additions, the quick notes, the observation and the confirm button.
class ItemConfigSheet : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> minus;
        std::function<void()> plus;
        std::function<void(const QString&)> weightTyped;
        std::function<void(const QString&)> weightChip;
        std::function<void(const QString&)> additionMinus;
        std::function<void(const QString&)> additionPlus;
        std::function<void(const QString&)> toggleQuickNote;
        std::function<void(const QString&)> removeQuickNote;
        std::function<void(const QString&)> noteChanged;
        std::function<void()> confirm;
    };

    ItemConfigSheet(const ItemConfigView& view, const AppLocalizations& l10n, const CurrencyFormat& money, Actions actions,
                    QWidget* parent = nullptr);
    void refresh(const ItemConfigView& view);
    const QString& structureKey() const { return m_structure; }
    QLineEdit* weightInput() const { return m_weightInput; }

private:
    struct AdditionRow {
        QLabel* line = nullptr;
        QLabel* count = nullptr;
        QWidget* minus = nullptr;
    };

    const AppLocalizations& m_l10n;
    CurrencyFormat m_money;
    Actions m_actions;
    QString m_structure;
    QLabel* m_price = nullptr;
    QLabel* m_quantity = nullptr;
    QtyButton* m_minus = nullptr;
    QtyButton* m_plus = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_stockLine = nullptr;
    QLineEdit* m_weightInput = nullptr;
    QHash<QString, AdditionRow> m_additionRows;
    QList<QPushButton*> m_noteChips;
    ObservationChipField* m_observation = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace mesavo::ui
