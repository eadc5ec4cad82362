#pragma once

#include "items/desktop_catalog_density.h"
#include "items/item_line_rules.h"
#include "items/picker_sections.h"
#include "items/pizza_wizard_model.h"
#include "items/stock_settings.h"
#include "models/category.h"
#include "models/change_notifier.h"
#include "models/pizza_selection.h"
#include "models/product.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>
#include <functional>
#include <optional>

class QStackedLayout;

namespace mesavo::ui {

struct DesktopScope;
class BottomSheet;
class DesktopCatalogGrid;
class ItemConfigSheet;
class ItemPickerList;
class PizzaWizard;

// One finished line, handed to the flow's owner: the product, the whole quantity, the weight of weighed
// lines, the pizza of pizza lines, a copy of the additions (also when empty) and the note when there is one.
struct ItemEntryLine {
    Product product;
    int quantity = 1;
    std::optional<double> weightKg;
    std::optional<PizzaSelection> pizzaSelection;
    ItemAdditions additions;
    std::optional<QString> note;
};

// Picks one catalog product and turns it into one order line: the picker (the narrow list in a bottom
// sheet, or the desktop card grid), the unit or weight sheet or the pizza wizard, and in the sheet a success
// screen. It only reads the state; each line goes to onItemAdded, whose outcome it never waits for, or to
// onItemAnswered, whose answer it waits for before its success screen (a line a waiter's host must take).
class AddItemFlow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void(ItemEntryLine)> onItemAdded;
        std::function<QCoro::Task<bool>(ItemEntryLine)> onItemAnswered;
        bool desktopMode = false;
        std::function<void()> onClose;
        DesktopCatalogDensity catalogDensity = DesktopCatalogDensity::large;
        std::function<void(DesktopCatalogDensity)> onCatalogDensityChanged;
    };
    enum class Phase { picking, configuring, success };

    AddItemFlow(const DesktopScope& scope, Options options, QWidget* parent = nullptr);
    ~AddItemFlow() override;

    // The sheet presentation: the flow in the kit's bottom sheet over the parent's window, shown modal.
    static BottomSheet* openSheet(const DesktopScope& scope, Options options, QWidget* parent);

    Phase phase() const;
    const QList<PickerSection>& sections() const { return m_sections; }
    const std::optional<QString>& categoryFilter() const { return m_categoryFilter; }
    const QString& searchText() const { return m_searchText; }
    // Recomputes from the state now (the state's notifications do the same).
    void rebuild();

private:
    struct LineFields {
        int quantity = 1;
        double weight = 0.25;
        QString weightText = QStringLiteral("0,250");
        ItemAdditions additions;
        QStringList chosenQuickNotes;
        QString noteText;
        PizzaChoices pizza;
    };

    void selectProduct(const Product& product);
    void handOver(ItemEntryLine line);
    void completeItemAdded();
    void resetFlow();
    void closeFlow();
    void closeRoute();
    void clearSelection();
    template <typename Actions>
    void bindLineExtras(Actions& actions);
    template <typename Actions>
    void bindPickerActions(Actions& actions);
    void showMessage(const ItemRefusal& refusal);
    void scheduleWarning(const item_rules::ItemWarning& warning);
    void setSheetExtent(double initial, double smallest, double largest);
    void showPhaseWidget(QWidget* widget);
    void buildPicker(bool inputsChanged);
    void buildConfig();
    void buildSuccess();
    Product currentProduct() const;
    QWidget* successScreen();

    const DesktopScope& m_scope;
    Options m_options;
    ChangeNotifier::ListenerId m_listener = 0;

    // What the catalog and the settings looked like at the last rebuild: unchanged, nothing is rebuilt.
    QList<Product> m_products;
    QList<Category> m_categories;
    StockSettings m_settings;
    QString m_currencyKey;
    bool m_pickerFresh = false;
    QString m_shownSearch;

    std::optional<Product> m_selected;
    LineFields m_line;
    bool m_success = false;
    bool m_handingOver = false;
    QString m_searchText;
    bool m_warningShown = false;
    QList<PickerSection> m_sections;
    RememberedExpansion m_rememberedExpansion;
    std::optional<QString> m_categoryFilter;

    QStackedLayout* m_stack;
    ItemPickerList* m_list = nullptr;
    DesktopCatalogGrid* m_grid = nullptr;
    QWidget* m_success_screen = nullptr;
    QPointer<QWidget> m_config;
    ItemConfigSheet* m_configSheet = nullptr;
    PizzaWizard* m_wizard = nullptr;
    QString m_configKind;
    QString m_extentKey;
};

} // namespace mesavo::ui
