/*
 * Declares the pizza wizard panel, the values it shows beside the model, and the callbacks by
 * which it reports to its owner. The owner builds it with the callbacks, then calls refresh with a
 * model and a view after each change; the panel keeps neither of the two between calls.
 */
#pragma once

#include "items/item_line_rules.h"
#include "items/pizza_wizard_model.h"
#include "models/currency_format.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// What the wizard shows beside the model's derived values.
struct PizzaWizardView {
    int quantity = 1;
    QList<Product> offeredAdditions;
    // Looked up by addition id; an id without an entry counts as zero.
    ItemAdditions additions;
    // Compared with the product's notes after trimming those, so entries here must be trimmed.
    QStringList chosenQuickNotes;
    QString noteText;
};

// The pizza wizard: size, flavours, the optional border and the final step, with the running total.
class PizzaWizard : public QWidget {
    Q_OBJECT
public:
    // Any of the click and text handlers in the wizard skip a callback that is empty.
    struct Actions {
        std::function<void()> back;
        std::function<void()> next;
        std::function<void()> confirm;
        std::function<void(const QString&)> chooseSize;
        std::function<void(const QString&)> toggleFlavor;
        // An empty optional means no border.
        std::function<void(const std::optional<QString>&)> chooseBorder;
        std::function<void()> minus;
        std::function<void()> plus;
        std::function<void(const QString&)> additionMinus;
        std::function<void(const QString&)> additionPlus;
        std::function<void(const QString&)> toggleQuickNote;
        std::function<void(const QString&)> removeQuickNote;
        std::function<void(const QString&)> noteChanged;
    };

    PizzaWizard(const AppLocalizations& l10n, const CurrencyFormat& money, Actions actions, QWidget* parent = nullptr);
    void refresh(const PizzaWizardModel& model, const PizzaWizardView& view);

    // The not-configured sheet: back, the name and why nothing can be added.
    static QWidget* notConfigured(const Product& product, const AppLocalizations& l10n, std::function<void()> back,
                                  QWidget* parent = nullptr);

private:
    QWidget* stepContent(const PizzaWizardModel& model, const PizzaWizardView& view, QWidget* parent);
    QWidget* sectionCard(const PizzaWizardModel& model, const QString& title, const QString& subtitle, bool compact,
                         QWidget* parent);

    // Held by reference, so it must outlive the wizard; the currency format below is a copy.
    const AppLocalizations& m_l10n;
    CurrencyFormat m_money;
    Actions m_actions;
    // Points to an ElidedLabel, and refresh casts it to that type.
    QLabel* m_name;
    QLabel* m_pill;
    QScrollArea* m_scroll;
    QLabel* m_total;
    QLabel* m_hint;
    QPushButton* m_action;
    // Empty until the first refresh, which therefore runs without the slide.
    std::optional<PizzaWizardStep> m_shownStep;
};

} // namespace mesavo::ui
