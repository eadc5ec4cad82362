/*
 * Turns one catalog choice into an order line and hands it to the flow's owner. User actions
 * change a few fields (chosen product, line in progress, success flag, search, filter), and
 * rebuild derives the phase from them and brings the matching widget to the front. State
 * notifications run the same rebuild. A confirmed line goes through handOver, and
 * completeItemAdded then leads to the success screen or, in desktop mode, back to the picker.
 * Since resetFlow changes fields only, its callers must close the flow or rebuild afterwards.
 */
#include "items/add_item_flow.h"

#include "items/desktop_catalog_grid.h"
#include "items/item_config_sheet.h"
#include "items/item_picker_list.h"
#include "items/line_note.h"
#include "items/pizza_wizard.h"
#include "items/weight_text.h"
#include "kit/animations.h"
#include "kit/app_currency.h"
#include "kit/bottom_sheet.h"
#include "kit/desktop_fonts.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"

#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mesavo::ui {

namespace {

// The small warning of a product that may not be sold: title and text, no buttons; a click outside or Esc
// closes it.
QDialog* itemWarningDialog(QWidget* parent, const QString& title, const QString& text)
{
    // The popup flag is what makes a click outside close the dialog, which has no button for it.
    auto* dialog = new QDialog(parent, Qt::Popup | Qt::FramelessWindowHint);
    dialog->setObjectName(QStringLiteral("add-item-warning"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The selector names the dialog itself, so the border and the rounded corners do not spread to
    // the two labels inside it.
    dialog->setStyleSheet(QStringLiteral("#add-item-warning { background: white; border: 1px solid %1; border-radius: 12px; }")
                              .arg(theme::border.name()));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 20);
    layout->setSpacing(8);
    auto* titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(QStringLiteral("add-item-warning-title"));
    titleLabel->setProperty(textRole::property, textRole::title);
    auto* textLabel = new QLabel(text, dialog);
    textLabel->setObjectName(QStringLiteral("add-item-warning-text"));
    textLabel->setWordWrap(true);
    textLabel->setProperty(textRole::property, textRole::body);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    dialog->setFixedWidth(380);
    // The size must be settled before the move below, which subtracts half of it from the window's
    // centre: at the fixed width of 380 the left edge lands 190 to the left of the centre.
    dialog->adjustSize();
    if (parent) {
        const QRect area = parent->window()->geometry();
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    return dialog;
}

// Joins locale and currency code into one string, so that rebuild can notice a change of the money
// format with a single comparison.
QString currencyKeyOf(const CurrencyFormat& format)
{
    return format.localeName() + QLatin1Char('|') + format.currencyCode();
}

} // namespace

// The search, the category filter and the choice of a product act alike in the grid and the narrow picker.
template <typename Actions>
void AddItemFlow::bindPickerActions(Actions& actions)
{
    // No need to mark the picker stale here: buildPicker compares the search text with the one it
    // showed last.
    actions.searchChanged = [this](const QString& text) {
        m_searchText = text;
        rebuild();
    };
    actions.filterChanged = [this](const std::optional<QString>& filter) {
        m_categoryFilter = filter;
        // The filter is not part of buildPicker's comparison, so without this the rebuild would
        // return early and keep showing the old filter.
        m_pickerFresh = false;
        rebuild();
    };
    actions.select = [this](const Product& product) { selectProduct(product); };
}

// Creates just one of the two pickers, and m_grid or m_list stays null for the rest of the flow's
// life. The configuration and success widgets are made later, when their phase is first built.
AddItemFlow::AddItemFlow(const DesktopScope& scope, Options options, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_options(std::move(options))
{
    setObjectName(m_options.desktopMode ? QStringLiteral("desktop-add-item-flow") : QStringLiteral("add-item-flow"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    const auto& l10n = m_scope.l10n;
    if (m_options.desktopMode) {
        DesktopCatalogGrid::Actions actions;
        bindPickerActions(actions);
        // The density callback is bound only when the owner gave one.
        if (m_options.onCatalogDensityChanged)
            actions.densityChosen = m_options.onCatalogDensityChanged;
        actions.close = [this] { closeFlow(); };
        m_grid = new DesktopCatalogGrid(l10n, m_options.catalogDensity, std::move(actions), this);
        m_stack->addWidget(m_grid);
    } else {
        ItemPickerList::Actions actions;
        bindPickerActions(actions);
        // Only records the new state in m_sections, without a rebuild; the next real picker build
        // carries it over through rememberExpansion. The range check drops an index that no longer
        // fits the current sections.
        actions.sectionToggled = [this](int index) {
            if (index >= 0 && index < m_sections.size())
                m_sections[index].expanded = !m_sections[index].expanded;
        };
        actions.expandAll = [this](bool expanded) {
            for (auto& section : m_sections)
                section.expanded = expanded;
            // The search text has not changed, so the picker must be marked stale for the new
            // expansion to reach the list.
            m_pickerFresh = false;
            rebuild();
        };
        actions.close = [this] {
            resetFlow();
            closeRoute();
        };
        m_list = new ItemPickerList(l10n, std::move(actions), this);
        m_stack->addWidget(m_list);
    }
    // The listener captures this flow, which is why its id is kept for the destructor. The direct
    // rebuild after it gives the first content, without waiting for a notification.
    m_listener = m_scope.state.addListener([this] { rebuild(); });
    rebuild();
}

// Without this the state would keep calling a lambda whose flow is gone.
AddItemFlow::~AddItemFlow()
{
    m_scope.state.removeListener(m_listener);
}

BottomSheet* AddItemFlow::openSheet(const DesktopScope& scope, Options options, QWidget* parent)
{
    // The sheet uses the narrow picker and the success screen, whatever the caller set in the
    // options.
    options.desktopMode = false;
    auto* flow = new AddItemFlow(scope, std::move(options), nullptr);
    auto* sheet = new BottomSheet(flow, parent);
    sheet->setObjectName(QStringLiteral("add-item-sheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    SnackbarHost::install(sheet);
    // The rebuild in the constructor ran before the flow was inside a sheet, so setSheetExtent had
    // nothing to apply to. With the key cleared, this second rebuild sets the extent before the
    // sheet opens.
    flow->m_extentKey.clear();
    flow->rebuild();
    sheet->open();
    return sheet;
}

// Success is tested first because the product stays selected while the success screen is shown.
AddItemFlow::Phase AddItemFlow::phase() const
{
    if (m_success)
        return Phase::success;
    return m_selected ? Phase::configuring : Phase::picking;
}

// Looks the chosen product up again by id, so that edits made in the catalog meanwhile count. When
// the product has left the catalog, the copy taken at selection is used. Requires a selected
// product: m_selected is read without a check.
Product AddItemFlow::currentProduct() const
{
    for (const auto& product : m_scope.state.products())
        if (product.id == m_selected->id)
            return product;
    return *m_selected;
}

// Runs after user actions and state notifications alike, so it has to be cheap to repeat. It first
// compares the catalog, the settings and the currency with the last copies, then builds exactly
// one phase: success before configuring, configuring before picking.
void AddItemFlow::rebuild()
{
    const AppState& state = m_scope.state;
    const StockSettings settings = StockSettings::of(state);
    const QString currencyKey = currencyKeyOf(AppCurrency::formatOf(state));
    // An order change leaves all of this alone: then the shown widgets stay as they are.
    if (state.products() != m_products || state.categories() != m_categories || settings != m_settings
        || currencyKey != m_currencyKey) {
        m_products = state.products();
        m_categories = state.categories();
        m_settings = settings;
        m_currencyKey = currencyKey;
        m_pickerFresh = false;
        // An empty kind matches none of buildConfig's branches, so the configuration widget is
        // created anew with the new catalog and money format. The line in m_line is not touched,
        // so what was already entered carries over into the new widget.
        m_configKind.clear();
    }
    if (m_success) {
        buildSuccess();
        return;
    }
    if (m_selected) {
        buildConfig();
        return;
    }
    buildPicker(!m_pickerFresh);
}

// Sets the extent and shows the picker in either case, but computes the sections only when
// something they depend on changed. Coming back from a product with nothing changed therefore just
// switches widgets.
void AddItemFlow::buildPicker(bool inputsChanged)
{
    setSheetExtent(0.88, 0.55, 0.97);
    QWidget* picker = m_grid ? static_cast<QWidget*>(m_grid) : m_list;
    showPhaseWidget(picker);
    if (!inputsChanged && m_shownSearch == m_searchText)
        return;
    // Must run before m_sections is replaced: the old sections hold the user's latest toggles, and
    // the new ones are built from what is remembered here.
    rememberExpansion(m_sections, m_rememberedExpansion);
    m_sections = buildPickerSections(m_products, m_categories, m_searchText, m_rememberedExpansion);
    const auto money = AppCurrency::formatOf(m_scope.state);
    if (m_grid)
        m_grid->present(m_sections, m_searchText, m_categoryFilter, m_settings, money);
    else
        m_list->present(m_sections, m_searchText, m_categoryFilter, m_settings, money);
    // Recorded only after presenting, so that an equal search text together with the fresh flag
    // means the picker already shows this content.
    m_shownSearch = m_searchText;
    m_pickerFresh = true;
}

// Switches the stack and fades the new widget in over 200 ms. A widget that is already current
// returns at once, so repeated rebuilds in one phase do not restart the fade. The first widget
// added to a stacked layout becomes current by itself, so the picker first appears without a fade.
void AddItemFlow::showPhaseWidget(QWidget* widget)
{
    if (m_stack->currentWidget() == widget)
        return;
    m_stack->setCurrentWidget(widget);
    if (!animations::enabled())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> guard(widget);
    // The effect is needed only during the fade; setting null at the end removes and deletes it.
    // The guard covers a widget deleted before the fade has finished.
    animations::run(widget, 200, QEasingCurve::InOutQuad, 0.0, 1.0, [effect](double t) { effect->setOpacity(t); },
                    [guard] {
                        if (guard)
                            guard->setGraphicsEffect(nullptr);
                    });
}

// Applies the three extents only when they differ from the last ones, so rebuilds within a phase
// leave the sheet alone. Outside a bottom sheet it returns without storing the key, so the first
// call inside one still takes effect.
void AddItemFlow::setSheetExtent(double initial, double smallest, double largest)
{
    const QString key = QStringLiteral("%1/%2/%3").arg(initial).arg(smallest).arg(largest);
    auto* sheet = qobject_cast<BottomSheet*>(window());
    if (!sheet || key == m_extentKey)
        return;
    m_extentKey = key;
    sheet->setExtent(BottomSheet::Extent{initial, smallest, largest});
}

// The quantity's minus, the additions and the note act alike on a unit line, a weighed line and a pizza.
template <typename Actions>
void AddItemFlow::bindLineExtras(Actions& actions)
{
    // Like the other actions here except noteChanged, this changes m_line first and then rebuilds,
    // which passes the new values to the shown widget.
    actions.minus = [this] {
        m_line.quantity = item_rules::quantityMinus(m_line.quantity);
        rebuild();
    };
    actions.additionMinus = [this](const QString& id) {
        item_rules::additionMinus(m_line.additions, id);
        rebuild();
    };
    actions.additionPlus = [this](const QString& id) {
        item_rules::additionPlus(m_line.additions, id);
        rebuild();
    };
    actions.toggleQuickNote = [this](const QString& note) {
        toggleQuickNote(m_line.chosenQuickNotes, note);
        rebuild();
    };
    actions.removeQuickNote = [this](const QString& note) {
        m_line.chosenQuickNotes.removeAll(note);
        rebuild();
    };
    // Typing a note only stores the text, with no rebuild per keystroke; buildFinalNote reads it
    // when the line is confirmed.
    actions.noteChanged = [this](const QString& text) { m_line.noteText = text; };
}

// Shows one of three widgets for the chosen product: the page for a pizza that cannot be
// configured, the pizza wizard, or the unit and weight sheet. m_configKind tells which one exists,
// so a repeated build refreshes it or leaves it in place, and a different kind deletes it and
// makes a new one.
void AddItemFlow::buildConfig()
{
    const auto& l10n = m_scope.l10n;
    const Product product = currentProduct();
    const bool weightLine = product.saleMode == ProductSaleMode::weight;
    // While a warning is pending or open, further rebuilds must not schedule a second one. The
    // configuration is still built behind it.
    if (!m_warningShown) {
        if (const auto warning = item_rules::sellingWarning(product, m_settings, l10n))
            scheduleWarning(*warning);
    }
    const auto offered = item_rules::offeredAdditions(product, m_products);
    const auto money = AppCurrency::formatOf(m_scope.state);

    if (product.kind == ProductKind::pizza) {
        const double adds = item_rules::unitAdds(offered, m_line.additions);
        // The model is computed anew on each build from the current product and choices, including
        // the price of the additions per unit.
        const PizzaWizardModel model(product, m_categories, m_line.pizza, adds, m_line.quantity);
        if (!model.usable()) {
            setSheetExtent(0.6, 0.4, 0.9);
            if (m_configKind != QLatin1String("pizza-none")) {
                // m_config is a QPointer and becomes null by itself, but m_configSheet and
                // m_wizard are plain pointers, one of which may name the widget just deleted, so
                // both are cleared by hand.
                delete m_config;
                m_configSheet = nullptr;
                m_wizard = nullptr;
                m_config = PizzaWizard::notConfigured(product, l10n, [this] { clearSelection(); }, this);
                m_stack->addWidget(m_config);
                m_configKind = QStringLiteral("pizza-none");
            }
            showPhaseWidget(m_config);
            return;
        }
        setSheetExtent(0.88, 0.55, 0.97);
        if (m_configKind != QLatin1String("pizza") || !m_wizard) {
            // The old widget may be a sheet, the not-configured page or an earlier wizard.
            // m_wizard needs no clearing here because it is assigned again below.
            delete m_config;
            m_configSheet = nullptr;
            PizzaWizard::Actions actions;
            actions.back = [this] {
                const Product current = currentProduct();
                // A true result ends the wizard: the selection is dropped and the picker returns.
                // Otherwise the step in m_line.pizza has been dealt with and only a rebuild is
                // left.
                if (current.pizzaConfig && pizza_wizard::goToPrevious(*current.pizzaConfig, m_line.pizza)) {
                    clearSelection();
                    return;
                }
                rebuild();
            };
            actions.next = [this] {
                const Product current = currentProduct();
                // The stored step is resolved against the current configuration before it is
                // checked, since that configuration may have changed after the step was stored. An
                // invalid step does not advance, yet the wizard is still refreshed.
                if (current.pizzaConfig && pizza_wizard::isStepValid(pizza_wizard::resolvedStep(*current.pizzaConfig, m_line.pizza.step),
                                                                     *current.pizzaConfig, m_line.pizza))
                    pizza_wizard::goToNext(*current.pizzaConfig, m_line.pizza);
                rebuild();
            };
            actions.confirm = [this] {
                const Product current = currentProduct();
                const auto adds = item_rules::unitAdds(item_rules::offeredAdditions(current, m_products), m_line.additions);
                // The model of the last build may be outdated by now, so selection and validity
                // are judged on a new one made from the current product. Without a selection or
                // with an invalid step nothing is handed over.
                const PizzaWizardModel now(current, m_categories, m_line.pizza, adds, m_line.quantity);
                if (!now.selection() || !now.stepValid())
                    return;
                const QString note = buildFinalNote(m_line.chosenQuickNotes, m_line.noteText);
                ItemEntryLine line{current, m_line.quantity, std::nullopt, now.selection(), m_line.additions,
                                   note.isEmpty() ? std::nullopt : std::optional<QString>(note)};
                // A state call that lands at once rebuilds the flow, deleting this sheet and this lambda with it:
                // after the call only the local pointer is used.
                handOver(std::move(line));
            };
            actions.chooseSize = [this](const QString& id) {
                const Product current = currentProduct();
                if (!current.pizzaConfig)
                    return;
                // A returned message is shown to the user, and the rebuild follows in either case
                // so the wizard matches the choices as they now are.
                if (const auto message = pizza_wizard::chooseSize(*current.pizzaConfig, m_line.pizza, id))
                    showMessage(*message);
                rebuild();
            };
            actions.toggleFlavor = [this](const QString& id) {
                const Product current = currentProduct();
                if (!current.pizzaConfig)
                    return;
                if (const auto message = pizza_wizard::toggleFlavor(*current.pizzaConfig, m_line.pizza, id))
                    showMessage(*message);
                rebuild();
            };
            actions.chooseBorder = [this](const std::optional<QString>& id) {
                pizza_wizard::chooseBorder(m_line.pizza, id);
                rebuild();
            };
            bindLineExtras(actions);
            actions.plus = [this] {
                // Pizzas have no stock check.
                m_line.quantity = item_rules::clampQuantity(m_line.quantity + 1);
                rebuild();
            };
            m_wizard = new PizzaWizard(l10n, money, std::move(actions), this);
            m_config = m_wizard;
            m_stack->addWidget(m_wizard);
            m_configKind = QStringLiteral("pizza");
        }
        // A step that disappeared (its last border switched off) shows the first step.
        m_line.pizza.step = model.currentStep();
        m_wizard->refresh(model, PizzaWizardView{m_line.quantity, offered, m_line.additions, m_line.chosenQuickNotes, m_line.noteText});
        showPhaseWidget(m_wizard);
        return;
    }

    // A weighed line starts the sheet lower, at 0.72 instead of 0.88.
    weightLine ? setSheetExtent(0.72, 0.45, 0.94) : setSheetExtent(0.88, 0.55, 0.97);
    ItemConfigView view{product, weightLine, m_settings, offered, m_line.quantity, m_line.weight, m_line.weightText,
                        m_line.additions, m_line.chosenQuickNotes, m_line.noteText};
    // The sheet is kept and only refreshed while its structure key equals that of the new view.
    // When the key differs, it is replaced as a whole.
    if (m_configKind != QLatin1String("sheet") || !m_configSheet || m_configSheet->structureKey() != view.structureKey()) {
        delete m_config;
        m_wizard = nullptr;
        ItemConfigSheet::Actions actions;
        actions.back = [this] { clearSelection(); };
        bindLineExtras(actions);
        actions.plus = [this] {
            // The outcome holds either a refusal or a value, so the value is read only when there
            // is no refusal. A refused step leaves the quantity as it was.
            const auto outcome = item_rules::quantityPlus(currentProduct(), m_settings, m_line.quantity);
            if (outcome.refusal)
                showMessage(*outcome.refusal);
            else
                m_line.quantity = *outcome.value;
            rebuild();
        };
        actions.weightTyped = [this](const QString& text) {
            m_line.weightText = text;
            // A text that is no weight (0, "abc") is none: confirming then asks for one instead of
            // adding the weight typed before.
            m_line.weight = weight_text::read(text).value_or(0.0);
            rebuild();
        };
        actions.weightChip = [this](const QString& text) {
            // Unlike typed text, a chip whose text cannot be read as a weight leaves both the
            // weight and its text unchanged.
            if (const auto weight = weight_text::read(text)) {
                m_line.weight = *weight;
                m_line.weightText = text;
            }
            rebuild();
        };
        // Checks the rules again at the moment of confirming, against the current product and
        // settings. A refusal shows its message and keeps the sheet open with the line intact.
        actions.confirm = [this] {
            const Product current = currentProduct();
            const QString note = buildFinalNote(m_line.chosenQuickNotes, m_line.noteText);
            const auto noteOrNone = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
            if (current.saleMode == ProductSaleMode::weight) {
                const auto outcome = item_rules::confirmWeight(current, m_settings, m_line.weight, m_scope.l10n);
                if (outcome.refusal) {
                    showMessage(*outcome.refusal);
                    return;
                }
                // A weighed line has quantity 1 and carries its amount in the weight; a unit line
                // below has its quantity and no weight.
                handOver(ItemEntryLine{*m_selected, 1, m_line.weight, std::nullopt, m_line.additions, noteOrNone});
            } else {
                const auto outcome = item_rules::confirmUnit(current, m_settings, m_line.quantity);
                if (outcome.refusal) {
                    showMessage(*outcome.refusal);
                    return;
                }
                handOver(ItemEntryLine{*m_selected, m_line.quantity, std::nullopt, std::nullopt, m_line.additions, noteOrNone});
            }
        };
        m_configSheet = new ItemConfigSheet(view, l10n, money, std::move(actions), this);
        m_config = m_configSheet;
        m_stack->addWidget(m_configSheet);
        m_configKind = QStringLiteral("sheet");
    } else {
        m_configSheet->refresh(view);
    }
    showPhaseWidget(m_configSheet);
}

// Creates the screen once and keeps it for later lines.
void AddItemFlow::buildSuccess()
{
    setSheetExtent(0.88, 0.55, 0.97);
    if (!m_success_screen) {
        m_success_screen = successScreen();
        m_stack->addWidget(m_success_screen);
    }
    // The check mark is animated only on entering the phase, so this test has to come before
    // showPhaseWidget makes the screen current.
    if (m_stack->currentWidget() != m_success_screen) {
        // The check mark grows in from 0.6 of its size.
        auto* check = m_success_screen->findChild<QLabel*>(QStringLiteral("add-item-success-check"));
        // The scale drives the font size: 0.6 gives int(57.6) = 57 and 1.0 gives 96. The elastic
        // curve can pass its end value on the way, and the lower bound of 1 keeps the font size
        // positive.
        animations::run(check, 450, QEasingCurve::OutElastic, 0.6, 1.0,
                        [check](double scale) { check->setFont(DesktopFonts::icon(std::max(1, int(96 * scale)))); });
    }
    showPhaseWidget(m_success_screen);
}

// Builds the success screen with two ways out: both close buttons reset the flow and leave it,
// while the button for another product resets it and stays, which leads back to the picker.
QWidget* AddItemFlow::successScreen()
{
    const auto& l10n = m_scope.l10n;
    auto* screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("add-item-success"));
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(16, 10, 12, 24);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* badge = new QLabel(glyph(MaterialIcon::shoppingCart), screen);
    // Half of 38 is the radius of 19 in the style below, which makes the badge a circle.
    badge->setFixedSize(38, 38);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFont(DesktopFonts::icon(20));
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 19px; }")
                             .arg(theme::badgeBackground.name(), theme::badgeIcon.name()));
    header->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(l10n.uiProdutoAdicionado(), screen);
    title->setProperty(textRole::property, textRole::title);
    auto* subtitle = new QLabel(l10n.success(), screen);
    subtitle->setProperty(textRole::property, textRole::caption);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(screen);
    close->setObjectName(QStringLiteral("add-item-success-close"));
    close->setProperty(variant::property, variant::icon);
    close->setToolTip(l10n.close());
    close->setFont(DesktopFonts::icon(22));
    close->setText(glyph(MaterialIcon::close));
    header->addWidget(close);
    layout->addLayout(header);
    layout->addStretch(1);
    auto* check = new QLabel(glyph(MaterialIcon::checkCircle), screen);
    check->setObjectName(QStringLiteral("add-item-success-check"));
    check->setFont(DesktopFonts::icon(96));
    // The label's size is fixed, so the growing glyph does not push the texts below it around.
    check->setFixedSize(120, 120);
    check->setAlignment(Qt::AlignCenter);
    check->setStyleSheet(QStringLiteral("QLabel { color: #2E7D32; }"));
    layout->addWidget(check, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    auto* text = new QLabel(l10n.uiItemAdicionado3(), screen);
    text->setProperty(textRole::property, textRole::title);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    auto* another = new QPushButton(l10n.uiAdicionarOutro(), screen);
    another->setObjectName(QStringLiteral("add-item-add-another"));
    another->setProperty(variant::property, variant::filled);
    another->setMinimumSize(220, 46);
    layout->addWidget(another, 0, Qt::AlignHCenter);
    auto* done = new QPushButton(l10n.close(), screen);
    done->setObjectName(QStringLiteral("add-item-success-done"));
    done->setProperty(variant::property, variant::text);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    const auto closeAll = [this] {
        resetFlow();
        closeRoute();
    };
    connect(close, &QToolButton::clicked, this, closeAll);
    connect(done, &QPushButton::clicked, this, closeAll);
    connect(another, &QPushButton::clicked, this, [this] {
        resetFlow();
        // resetFlow changes fields only; without this rebuild the success screen would stay in
        // front.
        rebuild();
    });
    return screen;
}

// Starts a fresh line for the product: quantity 1 and weight 0.25, shown as "0,250". Pizzas also
// get their starting choices from the product's configuration. A copy of the product is kept, so
// the flow does not depend on the picker's sections.
void AddItemFlow::selectProduct(const Product& product)
{
    m_selected = product;
    m_line = LineFields{};
    if (product.kind == ProductKind::pizza)
        m_line.pizza = pizza_wizard::entryChoices(product.pizzaConfig);
    // Forces a new configuration widget. Otherwise a second pizza would reuse the wizard made for
    // the first one.
    m_configKind.clear();
    rebuild();
}

// Goes back to the picker with search and filter kept. The line fields stay until selectProduct
// replaces them, and the hidden configuration widget stays until the next buildConfig deletes it.
void AddItemFlow::clearSelection()
{
    m_selected.reset();
    rebuild();
}

// Gives the finished line to the owner. When both callbacks are set, onItemAnswered wins and
// onItemAdded is not called.
void AddItemFlow::handOver(ItemEntryLine line)
{
    // A state call that lands at once rebuilds the flow, deleting the sheet and the lambda that called this:
    // after the call only the local pointer is used.
    const QPointer<AddItemFlow> self(this);
    if (m_options.onItemAnswered) {
        // Success only once the one who takes the line says so (a waiter's host); one line at a time.
        if (m_handingOver)
            return;
        m_handingOver = true;
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // or moves its parameters into its own frame. Captures would belong to the temporary
        // lambda object, which is gone by the time the coroutine resumes.
        startDetached(
            [](QPointer<AddItemFlow> flow, std::function<QCoro::Task<bool>(ItemEntryLine)> take, ItemEntryLine l) -> QCoro::Task<> {
                auto taking = take(std::move(l));
                const bool taken = co_await std::move(taking);
                // The flow may have been closed and deleted during the wait, so it is checked
                // before its fields are touched.
                if (!flow)
                    co_return;
                flow->m_handingOver = false;
                // After a false answer selection and line stay as they are, so the user can
                // confirm again.
                if (taken)
                    flow->completeItemAdded();
            }(self, m_options.onItemAnswered, std::move(line)),
            "[AddItemFlow] hand over");
        return;
    }
    if (m_options.onItemAdded)
        m_options.onItemAdded(std::move(line));
    // The owner's callback may have deleted the flow.
    if (self)
        self->completeItemAdded();
}

// In desktop mode the flow drops the product and goes straight back to the picker with search and
// filter kept, ready for the next line. In the sheet it sets the success flag and leaves the
// product selected until resetFlow.
void AddItemFlow::completeItemAdded()
{
    if (m_options.desktopMode) {
        const int direction = m_line.pizza.direction;
        m_selected.reset();
        m_line = LineFields{};
        m_line.pizza.direction = direction;
    } else {
        m_success = true;
    }
    rebuild();
}

// Returns the fields to the picking phase and marks the picker stale. The category filter is kept,
// as is the expansion of the sections. It does not rebuild.
void AddItemFlow::resetFlow()
{
    m_selected.reset();
    m_line = LineFields{};
    m_success = false;
    m_searchText.clear();
    m_pickerFresh = false;
}

void AddItemFlow::closeFlow()
{
    // The reset comes first because the owner's onClose may delete the flow; nothing of it is
    // touched after that call.
    resetFlow();
    if (m_options.onClose) {
        m_options.onClose();
        return;
    }
    closeRoute();
}

// Rejects the dialog the flow lives in. Without a dialog the flow stays on screen, and the rebuild
// shows the picker that the caller's resetFlow has prepared.
void AddItemFlow::closeRoute()
{
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->reject();
    else
        rebuild();
}

// Shows a refusal in the snackbar for the duration it carries. One that replaces the current
// message appears at once, the others wait in the queue.
void AddItemFlow::showMessage(const ItemRefusal& refusal)
{
    SnackbarRequest request(refusal.text(m_scope.l10n), std::nullopt, {}, refusal.durationMs);
    request.tone = SnackbarTone::orange;
    if (refusal.replacesCurrent)
        showSnackbar(this, std::move(request));
    else
        queueSnackbar(this, std::move(request));
}

void AddItemFlow::scheduleWarning(const item_rules::ItemWarning& warning)
{
    // Set now and not when the dialog opens: a rebuild before the timer fires would otherwise
    // schedule the same warning again.
    m_warningShown = true;
    // The texts are made here and copied into the timer's lambda, since the warning is a reference
    // to a local of buildConfig that ends before the timer fires.
    const QString title = warning.title(m_scope.l10n);
    const QString text = warning.text(m_scope.l10n);
    QPointer<AddItemFlow> self(this);
    QPointer<QWidget> anchor(window());
    // After the build that found it, never during it.
    QTimer::singleShot(0, this, [self, anchor, title, text] {
        if (!self)
            return;
        auto* dialog = itemWarningDialog(anchor ? anchor.data() : self.data(), title, text);
        QObject::connect(dialog, &QDialog::finished, [self] {
            if (!self)
                return;
            self->m_warningShown = false;
            // Closing the warning drops the product, so the rebuild shows the picker. With the
            // product still selected, buildConfig would find the same warning and open it again.
            self->m_selected.reset();
            self->rebuild();
        });
        dialog->show();
    });
}

} // namespace mesavo::ui
