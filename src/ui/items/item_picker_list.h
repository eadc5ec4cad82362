#pragma once

#include "items/picker_sections.h"
#include "items/stock_settings.h"
#include "models/currency_format.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class ItemProductRow;

// The narrow picker of the sheet presentation: header, search, category chips, the count line and the
// collapsible sections of product rows.
class ItemPickerList : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> searchChanged;
        std::function<void(const std::optional<QString>&)> filterChanged;
        std::function<void(const Product&)> select;
        std::function<void(int sectionIndex)> sectionToggled;
        std::function<void(bool expanded)> expandAll;
        std::function<void()> close;
    };

    ItemPickerList(const AppLocalizations& l10n, Actions actions, QWidget* parent = nullptr);

    void present(const QList<PickerSection>& sections, const QString& searchText, const std::optional<QString>& filter,
              const StockSettings& settings, const CurrencyFormat& money);
    QLineEdit* searchField() const { return m_search; }
    QScrollArea* list() const { return m_list; }
    // Brings the section's header into view, 10 % below the top.
    void scrollToSection(const QString& sectionId);

private:
    const AppLocalizations& m_l10n;
    Actions m_actions;
    QToolButton* m_options;
    QPushButton* m_clearText;
    QLineEdit* m_search;
    QToolButton* m_searchClear;
    QScrollArea* m_chips;
    QLabel* m_count;
    QScrollArea* m_list;
};

} // namespace mesavo::ui
