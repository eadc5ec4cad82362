/*
 * Builds the dialog that creates or edits a product and carries its values through to saving. The
 * values live in m_form, and the widgets are a disposable view of it: rebuild() throws the content
 * away and builds it again from m_form through the build methods. Input slots write straight into
 * m_form, and those that change which fields show also queue a rebuild. Picking a photo, adding a
 * note, editing a pizza, saving and duplicating are coroutines started detached, so after each
 * wait they check a QPointer before they touch the dialog. A save that succeeds closes the dialog;
 * other outcomes leave it open with a snackbar, one of which can lead on to duplicate().
 */
#include "catalog/form/product_form_dialog.h"

#include "catalog/form/product_form_parts.h"
#include "catalog/menu_share/menu_share_text.h"
#include "kit/app_currency.h"
#include "kit/chip.h"
#include "kit/desktop_theme.h"
#include "kit/flow_layout.h"
#include "kit/icon_label.h"
#include "kit/detached_task.h"
#include "kit/money_line_edit.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/store/app_folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace mesavo::ui {

namespace {

// Word wrap matters here: the columns never scroll sideways, so a long caption has to break into
// lines instead of widening its column.
QLabel* productFormCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("caption"));
    label->setWordWrap(true);
    return label;
}

// Takes ownership of content through setWidget, which is why callers may build it with no parent.
// The content should already have its layout when it is passed in, as QScrollArea expects.
QScrollArea* productFormScroll(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    // Makes the content follow the viewport's width; without it the content would keep its own
    // size and the wrapping lists would have no column width to wrap to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the lists wrap to the column's width
    scroll->setWidget(content);
    return scroll;
}

QString productFormBadgeText(MenuProductBadge badge, const AppLocalizations& l10n)
{
    return catalog::menu_text::badgeLabel(badge, l10n);
}

// Gathers what the form state needs from the app state: the categories, whether the product has
// been ordered before, and the currency's locale name and input prefix. A new product, with no
// editing value, counts as having no order history.
catalog::ProductFormState openForm(AppState& state, std::optional<Product> editing, const AppLocalizations&)
{
    // Read before editing is moved into the form state on the next statement; after the move the
    // optional's product could no longer be looked up.
    const bool history = editing && state.catalog().hasProductOrderHistory(*editing);
    return catalog::ProductFormState(std::move(editing), {state.categories(), history, AppCurrency::localeName(state),
                                                          AppCurrency::inputPrefixOf(state)});
}

} // namespace

// Leaves 48 px free in each direction and caps the card at 1080 by 780. A 1280x800 window gives
// 1080x752: the width 1232 is capped, the height 752 is not. A window smaller than 48 px gives 0,
// not a negative size.
QSize ProductFormDialog::sizeFor(QSize window)
{
    return {std::clamp(window.width() - 48, 0, 1080), std::clamp(window.height() - 48, 0, 780)};
}

// Delegates so that the body and footer widgets exist before the base class is constructed: the
// base receives them in its Options, and the private constructor needs the same pointers to fill
// them.
ProductFormDialog::ProductFormDialog(AppState& state, const AppLocalizations& l10n, std::optional<Product> editing,
                                     catalog::ProductFormSave::SaveCallback onSave, CatalogPageNeighbours neighbours,
                                     QWidget* parent)
    : ProductFormDialog(state, l10n, std::move(editing), std::move(onSave), std::move(neighbours), parent, new QWidget,
                        new QWidget)
{
}

// Called once for the base class and once more only for its width, where the null body and footer
// and the editing flag make no difference.
DesktopCustomerDialog::Options ProductFormDialog::optionsFor(const AppLocalizations& l10n, bool editing, QWidget* body,
                                                             QWidget* footer, QWidget* parent)
{
    Options o;
    o.title = editing ? l10n.editProduct() : l10n.newProduct();
    o.subtitle = l10n.productFormDesktopSubtitle();
    o.icon = MaterialIcon::inventory;
    o.body = body;
    o.footer = footer;
    // Uses the top-level window, not the parent itself, because the parent may be a small widget
    // inside it. With no parent a 1280x800 window is assumed, which gives a card of 1080x752.
    const QWidget* window = parent ? parent->window() : nullptr;
    const QSize size = sizeFor(window ? window->size() : QSize(1280, 800));
    o.width = size.width();
    o.height = size.height();
    return o;
}

// The base class is initialised first, so has_value() is read there before editing is moved into
// m_form. Keep that order: the title depends on it.
ProductFormDialog::ProductFormDialog(AppState& state, const AppLocalizations& l10n, std::optional<Product> editing,
                                     catalog::ProductFormSave::SaveCallback onSave, CatalogPageNeighbours neighbours,
                                     QWidget* parent, QWidget* body, QWidget* footer)
    : DesktopCustomerDialog(l10n, optionsFor(l10n, editing.has_value(), body, footer, parent), parent), m_state(state),
      m_l10n(l10n), m_form(openForm(state, std::move(editing), l10n)), m_onSave(std::move(onSave)),
      m_neighbours(std::move(neighbours)), m_body(body)
{
    setObjectName(QStringLiteral("desktop-product-form-dialog"));
    // Refusals show over the form, not in the window behind it.
    SnackbarHost::install(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The card's body is 48 px narrower than the card; the body's own resizes correct this first guess.
    m_twoColumns = optionsFor(l10n, false, nullptr, nullptr, parent).width - 48 >= kTwoColumnsFrom;
    // The body's resizes decide between one column and two, and the window's resizes below change
    // the card's requested size; eventFilter() handles both.
    m_body->installEventFilter(this);
    if (parent) {
        m_window = parent->window();
        m_window->installEventFilter(this);
    }

    auto* actions = new QHBoxLayout(footer);
    actions->setSpacing(12);
    auto* cancel = new QPushButton(l10n.cancel(), footer);
    cancel->setObjectName(QStringLiteral("productFormCancel"));
    cancel->setProperty("variant", QStringLiteral("outlined"));
    auto* saveButton = new QPushButton(m_form.editing() ? l10n.update() : l10n.save(), footer);
    saveButton->setObjectName(QStringLiteral("desktop-product-form-submit"));
    saveButton->setProperty(variant::property, variant::filled);
    // Enter in the dialog presses this button, so it starts a save just as a click does.
    saveButton->setDefault(true);
    actions->addWidget(cancel, 1);
    actions->addWidget(saveButton, 1);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, [this] { startDetached(save(), "[ProductFormDialog] save"); });
    // Has to come last: rebuild() uses m_bodyLayout and m_twoColumns, which are set above.
    rebuild();
}

ProductFormDialog::~ProductFormDialog()
{
    // Without a parent no filter was put on a window, hence the check.
    if (m_window)
        m_window->removeEventFilter(this);
}

// Only reacts to resizes and passes each event on to the base class, so nothing is swallowed. A
// window resize asks for a new card size, which in turn can resize the body and bring the filter
// back for the column check.
bool ProductFormDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_window) {
            setRequestedSize(sizeFor(m_window->size()));
        } else if (watched == m_body && (m_body->width() >= kTwoColumnsFrom) != m_twoColumns) {
            // Flipped at once, not in the queued call, so that further resizes on the same side of
            // kTwoColumnsFrom compare equal and queue no more rebuilds. Only crossing the
            // threshold costs a rebuild.
            m_twoColumns = !m_twoColumns;
            // Not inside the body's own resize: the new content changes its layout.
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        }
    }
    return DesktopCustomerDialog::eventFilter(watched, event);
}

// Used by slots of widgets that the rebuild replaces: the signal finishes first and the content
// changes on the next turn of the event loop. As this is the context object, a call still queued
// when the dialog is destroyed is dropped.
void ProductFormDialog::queueRebuild()
{
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Replaces the whole content with one built from m_form. A value that a widget has not written to
// m_form is lost here, and so are focus, cursor and scroll position, so a new input needs a slot
// that stores its value.
void ProductFormDialog::rebuild()
{
    // The replacement selector takes its value as soon as it shows.
    if (m_form.showsReplacementSelector())
        m_form.adoptReplacementValue();
    if (m_content) {
        m_bodyLayout->removeWidget(m_content);
        // Deferred deletion, because rebuild() can run directly inside a click of a button in this
        // content, as the pizza button does when there is no editor. Deleting at once would
        // destroy the button while it is still emitting.
        m_content->deleteLater();
    }
    m_content = new QWidget(m_body);
    const bool categorySelected = !m_form.selectedCategoryId.isEmpty();
    // Without a category there is nothing for the second column to show, so even a wide dialog
    // uses the single-column branch until one is chosen.
    if (m_twoColumns && categorySelected) {
        auto* row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(24);
        row->addWidget(productFormScroll(buildMain(nullptr), m_content), 1);
        row->addWidget(productFormScroll(buildPresentation(nullptr), m_content), 1);
    } else {
        // Has no parent at first; productFormScroll() below hands it to the scroll area. Both
        // lists share this one scroll area, while in two columns each list scrolls by itself.
        auto* column = new QWidget;
        auto* lists = new QVBoxLayout(column);
        lists->addWidget(buildMain(column));
        if (categorySelected)
            lists->addWidget(buildPresentation(column));
        lists->addStretch(1);
        auto* outer = new QVBoxLayout(m_content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(productFormScroll(column, m_content));
    }
    m_bodyLayout->addWidget(m_content);
}

// Builds the category choice and the fields that define the product: name, price, sale mode and
// the pizza box. It can return early with only the category choice and a hint. The parent may be
// null, in which case the caller gives the widget to a scroll area.
QWidget* ProductFormDialog::buildMain(QWidget* parent)
{
    auto* main = new QWidget(parent);
    main->setObjectName(QStringLiteral("productFormMainList"));
    auto* v = new QVBoxLayout(main);
    v->setSpacing(10);
    auto* category = new QComboBox(main);
    category->setObjectName(QStringLiteral("productFormCategory"));
    category->setPlaceholderText(m_l10n.selectCategory());
    for (const Category& c : m_form.offeredCategories())
        category->addItem(c.name, c.id);
    // findData returns -1 when no offered category has the selected id, and index -1 makes the box
    // show its placeholder.
    category->setCurrentIndex(category->findData(m_form.selectedCategoryId));
    // activated fires only when the user picks an entry, so the index set above does not call back
    // into the form and start another rebuild.
    connect(category, &QComboBox::activated, this, [this, category](int index) {
        m_form.chooseCategory(category->itemData(index).toString());
        queueRebuild();
    });
    v->addWidget(productFormCaption(m_l10n.selectCategory(), main));
    v->addWidget(category);
    if (m_form.showsCategoryRestriction()) {
        auto* note = productFormCaption(m_l10n.categoryChangeRestriction(), main);
        note->setObjectName(QStringLiteral("productFormCategoryRestriction"));
        v->addWidget(note);
    }

    // The sections depend on the category's type, so none of them is built before a category is
    // chosen. rebuild() leaves out the presentation list under the same condition.
    if (m_form.selectedCategoryId.isEmpty()) {
        auto* hint = new QLabel(m_l10n.uiSelecioneCategoriaContinuar() + QStringLiteral("\n")
                                    + m_l10n.uiFormularioCarregaAcordoTipoCategoriaEscolhidaProdutoAdicionalOuPizza(),
                                main);
        hint->setObjectName(QStringLiteral("productFormHint"));
        hint->setWordWrap(true);
        v->addWidget(hint);
        v->addStretch(1);
        return main;
    }
    // Decides which of the fields below exist in this build. It is worked out again on every
    // rebuild, from the form and the app-wide stock switch, so a change that affects it needs a
    // rebuild to show.
    const auto sections = m_form.sections(m_state.enableStockControl());
    auto* name = new QLineEdit(m_form.nameText, main);
    name->setObjectName(QStringLiteral("productFormName"));
    // textEdited reports typing only, not text set by code. No rebuild follows, so the field keeps
    // its focus and cursor while the user types.
    connect(name, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.nameText = t; });
    v->addWidget(productFormCaption(m_l10n.name(), main));
    v->addWidget(name);
    if (sections.price) {
        auto* price = new MoneyLineEdit(m_form.localeName(), m_form.moneyPrefix(), main);
        price->setObjectName(QStringLiteral("productFormPrice"));
        // Shows the stored text as it was typed; the form keeps the price as text, so a half-typed
        // amount survives a rebuild.
        price->setText(m_form.priceText);
        connect(price, &MoneyLineEdit::amountEdited, this, [this](const QString& t) { m_form.priceText = t; });
        // The caption follows the sale mode, which is one reason why the mode chips below rebuild
        // the form.
        v->addWidget(productFormCaption(m_form.saleMode == ProductSaleMode::weight ? m_l10n.catalogPricePerKg() : m_l10n.price(), main));
        v->addWidget(price);
    }
    if (sections.saleModeChips) {
        v->addWidget(productFormCaption(m_l10n.uiVendido(), main));
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        auto* unit = new Chip(m_l10n.uiUnidade(), std::nullopt, main);
        unit->setObjectName(QStringLiteral("productFormUnit"));
        auto* weight = new Chip(m_l10n.uiPeso(), std::nullopt, main);
        weight->setObjectName(QStringLiteral("productFormWeight"));
        for (auto* chip : {unit, weight})
            chip->setCheckable(true);
        unit->setChecked(m_form.saleMode == ProductSaleMode::unit);
        weight->setChecked(m_form.saleMode == ProductSaleMode::weight);
        unit->setEnabled(sections.unitChipEnabled);
        weight->setEnabled(sections.weightChipEnabled);
        // A checkable chip toggles itself on a click, so clicking the mode that is already chosen
        // would uncheck it. The rebuild sets both chips from m_form.saleMode again, which keeps
        // exactly the chosen one checked.
        connect(unit, &QPushButton::clicked, this, [this] {
            m_form.selectSaleModeUnit();
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        connect(weight, &QPushButton::clicked, this, [this] {
            m_form.selectSaleModeWeight();
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        chips->addWidget(unit);
        chips->addWidget(weight);
        chips->addStretch(1);
        v->addLayout(chips);
    }
    if (sections.orderHistoryNotice) {
        auto* notice = new QWidget(main);
        notice->setObjectName(QStringLiteral("productFormHistoryNotice"));
        auto* row = new QHBoxLayout(notice);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // Aligned to the top so that the lock stays beside the first line when the text wraps.
        row->addWidget(new IconLabel(MaterialIcon::lock, 18, theme::mutedText, notice), 0, Qt::AlignTop);
        auto* text = new QLabel(m_l10n.uiEsteProdutoFazParteVendasRealizadasNaoPodeSerAlterado(), notice);
        text->setWordWrap(true);
        text->setProperty("textRole", QStringLiteral("caption"));
        row->addWidget(text, 1);
        v->addWidget(notice);
    }
    if (sections.pizzaBox) {
        auto* box = new QFrame(main);
        box->setObjectName(QStringLiteral("productFormPizzaBox"));
        box->setProperty("card", true);
        auto* b = new QVBoxLayout(box);
        b->setContentsMargins(14, 12, 14, 14);
        b->setSpacing(8);
        auto* boxTitle = new QLabel(m_l10n.uiProdutoPizza(), box);
        boxTitle->setProperty("textRole", QStringLiteral("subtitle"));
        b->addWidget(boxTitle);
        // Before a configuration exists, the box shows a starting price of 0 in the app's currency
        // format.
        const double starting = m_form.pizzaConfig ? m_form.pizzaConfig->startingPrice() : 0;
        b->addWidget(new QLabel(m_l10n.uiPrecoInicial() + QStringLiteral(": ") + AppCurrency::formatOf(m_state).format(starting), box));
        auto* configure = new QPushButton(m_form.pizzaConfig ? m_l10n.catalogEditPizzaConfig()
                                                             : m_l10n.catalogConfigurePizza(),
                                          box);
        configure->setObjectName(QStringLiteral("productFormPizzaConfigure"));
        configure->setProperty(variant::property, variant::outlined);
        configure->setIcon(makeIcon(MaterialIcon::localPizza, theme::primary, 18));
        connect(configure, &QPushButton::clicked, this, [this] {
            // Makes sure there is a configuration before the editor opens. With no editor
            // supplied, this is all the button does, and the rebuild shows the result.
            m_form.ensurePizzaConfig();
            if (!m_neighbours.pizzaConfigEditor) {
                rebuild();
                return;
            }
            // The lambda captures nothing on purpose: a coroutine's parameters are copied into its
            // frame, while captures would stay in the temporary lambda, which is gone once this
            // statement ends. The dialog therefore comes in as a QPointer parameter.
            startDetached(
                [](QPointer<ProductFormDialog> self) -> QCoro::Task<> {
                    // This reference points into the dialog, so it may be used only before the
                    // wait; after it, self has to be checked first.
                    auto& editor = self->m_neighbours.pizzaConfigEditor;
                    auto task = editor(self, self->m_form.pizzaConfig, self->m_form.nameText.trimmed());
                    const auto config = co_await std::move(task);
                    if (!self)
                        co_return;
                    // An empty result leaves the current configuration as it is. The rebuild then
                    // updates the starting price and the counts.
                    if (config)
                        self->m_form.pizzaConfig = config;
                    self->rebuild();
                }(this),
                "[ProductFormDialog] pizza");
        });
        b->addWidget(configure);
        if (const auto& config = m_form.pizzaConfig) {
            auto* counts = new FlowLayout(nullptr, 8);
            // Sizes, flavours and borders count only the active ones, while the extras count every
            // listed category id. Three active sizes read "3 tamanhos".
            const std::pair<qsizetype, const char*> infos[] = {{config->activeVariations().size(), " tamanhos"},
                                                                {config->activeFlavors().size(), " sabores"},
                                                                {config->activeBorders().size(), " bordas"},
                                                                {config->additionalCategoryIds.size(), " extras"}};
            for (const auto& [count, what] : infos) {
                auto* info = new QLabel(QString::number(count) + QString::fromLatin1(what), box);
                info->setObjectName(QStringLiteral("productFormPizzaInfo"));
                info->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 3px 10px;")
                                        .arg(theme::badgeBackground.name()));
                counts->addWidget(info);
            }
            b->addLayout(counts);
        }
        v->addWidget(box);
    }
    v->addStretch(1);
    return main;
}

// Builds how the product is presented and its further settings: description, photo, badges,
// highlight, stock, notes, extra categories and the active switch. rebuild() calls it only once a
// category is selected.
QWidget* ProductFormDialog::buildPresentation(QWidget* parent)
{
    auto* list = new QWidget(parent);
    list->setObjectName(QStringLiteral("productFormPresentationList"));
    auto* v = new QVBoxLayout(list);
    v->setSpacing(10);
    const auto sections = m_form.sections(m_state.enableStockControl());
    auto* appearance = new QLabel(m_l10n.productMenuAppearance(), list);
    appearance->setProperty("textRole", QStringLiteral("subtitle"));
    v->addWidget(appearance);
    auto* description = new QLineEdit(m_form.menuDescriptionText, list);
    description->setObjectName(QStringLiteral("productFormDescription"));
    description->setMaxLength(120);
    description->setPlaceholderText(m_l10n.productMenuDescriptionHint());
    connect(description, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.menuDescriptionText = t; });
    v->addWidget(productFormCaption(m_l10n.productMenuDescription(), list));
    v->addWidget(description);
    v->addWidget(productFormCaption(m_l10n.productMenuPhoto(), list));
    auto* photoRow = new QHBoxLayout;
    photoRow->addWidget(buildPhotoThumbnail(list));
    auto* choose = new QPushButton(m_l10n.choosePhoto(), list);
    choose->setObjectName(QStringLiteral("productFormChoosePhoto"));
    choose->setProperty(variant::property, variant::outlined);
    choose->setIcon(makeIcon(MaterialIcon::fileUpload, theme::primary, 18));
    // Off while a pick is running, and when no picker was supplied. pickMenuImage() rebuilds right
    // after the pick begins, which is what turns the button off.
    choose->setEnabled(!m_form.pickingImage && m_neighbours.menuImagePicker);
    connect(choose, &QPushButton::clicked, this, [this] { pickMenuImage(); });
    photoRow->addWidget(choose);
    if (m_form.menuImagePath) {
        auto* remove = new QPushButton(m_l10n.removePhoto(), list);
        remove->setObjectName(QStringLiteral("productFormRemovePhoto"));
        remove->setProperty(variant::property, variant::text);
        connect(remove, &QPushButton::clicked, this, [this] {
            m_form.removeMenuImage();
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        photoRow->addWidget(remove);
    }
    photoRow->addStretch(1);
    v->addLayout(photoRow);
    v->addWidget(productFormCaption(m_l10n.productMenuBadges(), list));
    auto* badges = new FlowLayout(nullptr, 8);
    for (MenuProductBadge badge : {MenuProductBadge::bestSeller, MenuProductBadge::newItem, MenuProductBadge::promotion,
                                   MenuProductBadge::vegetarian, MenuProductBadge::spicy, MenuProductBadge::servesTwo}) {
        auto* chip = new Chip(productFormBadgeText(badge, m_l10n), std::nullopt, list);
        // The stored form of the badge names the chip, so the object name does not change with the
        // language, unlike the label.
        chip->setObjectName(QStringLiteral("productFormBadge_") + toStorage(badge));
        chip->setCheckable(true);
        chip->setChecked(m_form.menuBadges.contains(badge));
        connect(chip, &QPushButton::clicked, this, [this, badge] { m_form.toggleBadge(badge); });
        badges->addWidget(chip);
    }
    v->addLayout(badges);
    auto* highlight = new QCheckBox(m_l10n.productHighlightInMenu(), list);
    highlight->setObjectName(QStringLiteral("productFormHighlight"));
    highlight->setChecked(m_form.highlightInMenu);
    connect(highlight, &QCheckBox::toggled, this, [this](bool on) { m_form.setHighlightInMenu(on); });
    v->addWidget(highlight);

    // Here the category is chosen a second time, from the replacement list. rebuild() lets the
    // form adopt its value before this is built, so the index below reads the adopted category.
    if (sections.fallbackCategorySelector) {
        auto* replacement = new QComboBox(list);
        replacement->setObjectName(QStringLiteral("productFormReplacementCategory"));
        for (const Category& c : m_form.replacementCategories())
            replacement->addItem(c.name, c.id);
        replacement->setCurrentIndex(replacement->findData(m_form.selectedCategoryId));
        connect(replacement, &QComboBox::activated, this, [this, replacement](int index) {
            m_form.chooseReplacementCategory(replacement->itemData(index).toString());
            queueRebuild();
        });
        v->addWidget(productFormCaption(m_l10n.categoryRequired(), list));
        v->addWidget(replacement);
        v->addWidget(productFormCaption(m_l10n.categoryChangeRestriction(), list));
    }

    if (sections.stock) {
        auto* tracking = new QCheckBox(m_l10n.stockControl(), list);
        tracking->setObjectName(QStringLiteral("productFormStockTracking"));
        // Set before toggled is connected. toggled also fires on changes made by code, so with the
        // order reversed each build of a checked box would call the slot and queue yet another
        // rebuild.
        tracking->setChecked(m_form.stockTracking);
        connect(tracking, &QCheckBox::toggled, this, [this](bool on) {
            m_form.setStockTracking(on);
            QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
        });
        v->addWidget(tracking);
        // The amounts appear only while tracking is on, so the slot above has to rebuild. For a
        // product sold by weight both captions get " (kg)".
        if (m_form.stockTracking) {
            const QString kg = m_form.saleMode == ProductSaleMode::weight ? QStringLiteral(" (kg)") : QString();
            auto* stock = new QLineEdit(m_form.stockTextValue, list);
            stock->setObjectName(QStringLiteral("productFormStock"));
            connect(stock, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.stockTextValue = t; });
            auto* low = new QLineEdit(m_form.lowStockText, list);
            low->setObjectName(QStringLiteral("productFormLowStock"));
            connect(low, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.lowStockText = t; });
            v->addWidget(productFormCaption(m_l10n.initialStock() + kg, list));
            v->addWidget(stock);
            v->addWidget(productFormCaption(m_l10n.minimumStock() + kg, list));
            v->addWidget(low);
            v->addWidget(productFormCaption(m_l10n.notifyWhenReaches(), list));
        }
    }
    if (sections.quickNotes)
        v->addWidget(buildQuickNotes(list));
    if (sections.additionalCategories)
        v->addWidget(buildAdditionalCategories(list));
    auto* active = new QCheckBox(m_l10n.productActive(), list);
    active->setObjectName(QStringLiteral("productFormActive"));
    active->setChecked(m_form.active);
    // The rebuild adds or removes the note below that tells of a hidden product.
    connect(active, &QCheckBox::toggled, this, [this](bool on) {
        m_form.setActive(on);
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    v->addWidget(active);
    if (!m_form.active)
        v->addWidget(productFormCaption(m_l10n.productHiddenWhenInactive(), list));
    v->addStretch(1);
    return list;
}

// Returns a 64x64 label with one of three contents: a placeholder icon when there is no path, an
// error icon when the file cannot be read, or the picture scaled down. It is read from disk again
// on every rebuild.
QWidget* ProductFormDialog::buildPhotoThumbnail(QWidget* parent)
{
    auto* thumb = new QLabel(parent);
    thumb->setObjectName(QStringLiteral("productFormPhotoThumb"));
    thumb->setFixedSize(64, 64);
    thumb->setAlignment(Qt::AlignCenter);
    thumb->setStyleSheet(QStringLiteral("QLabel#productFormPhotoThumb { background: %1; border: 1px solid %2; border-radius: 10px; }")
                             .arg(theme::pageBackground.name(), theme::border.name()));
    if (!m_form.menuImagePath) {
        thumb->setPixmap(makeIcon(MaterialIcon::restaurantMenu, theme::outline, 28).pixmap(28, 28));
        return thumb;
    }
    QImageReader reader(*m_form.menuImagePath);
    // The limit is in megabytes and is Qt's setting for the whole process, not for this reader
    // alone. An image that needs more memory than this is rejected, and read() returns a null
    // image.
    reader.setAllocationLimit(64);
    const QSize size = reader.size();
    // Scaling is asked of the reader before decoding, so a large photo need not be kept at full
    // size. A 1200x800 photo becomes 60x40, which fits inside the 64 px label and its border. An
    // invalid size means the reader could not tell it beforehand, so no scaling is set.
    if (size.isValid())
        reader.setScaledSize(size.scaled(60, 60, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        thumb->setProperty("broken", true);
        thumb->setPixmap(makeIcon(MaterialIcon::errorOutline, theme::primary, 28).pixmap(28, 28));
    } else {
        thumb->setPixmap(QPixmap::fromImage(image));
    }
    return thumb;
}

// Shows one removable chip per note and a chip to add another. For a category that is neither
// pizza nor of the principal type, it returns the box empty, without even a heading.
QWidget* ProductFormDialog::buildQuickNotes(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("productFormQuickNotes"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(6);
    const Category* reference = m_form.referenceCategory();
    // Pizza categories take notes too; the form shows them here for both.
    if (!m_form.isPizzaCategory() && (!reference || reference->type != CategoryType::principal))
        return box;
    auto* heading = new QLabel(m_l10n.quickNotesTitle(), box);
    heading->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(heading);
    auto* chips = new FlowLayout(nullptr, 8);
    for (int i = 0; i < m_form.quickNotes.size(); ++i) {
        auto* chip = new QFrame(box);
        // The index makes the name unique, and the style rule below selects by that name, so the
        // background applies to this frame and not to the label or button inside it.
        chip->setObjectName(QStringLiteral("productFormNote_%1").arg(i));
        chip->setStyleSheet(QStringLiteral("QFrame#productFormNote_%1 { background: %2; border-radius: 14px; }")
                                .arg(i)
                                .arg(theme::badgeBackground.name()));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 2, 4, 2);
        row->setSpacing(2);
        auto* text = new QLabel(m_form.quickNotes[i], chip);
        // Without this, QLabel guesses the format, and a note typed with markup such as <b> would
        // be rendered instead of shown as written.
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text);
        auto* remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("productFormNoteDelete_%1").arg(i));
        remove->setIcon(makeIcon(MaterialIcon::close, theme::mutedText, 16));
        remove->setAutoRaise(true);
        remove->setToolTip(m_l10n.delete_());
        // The slot captures the note's position, not its text. Removing a note shifts the later
        // ones down, so the rebuild is needed to give the remaining buttons their new positions.
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_form.removeQuickNote(i);
            queueRebuild();
        });
        row->addWidget(remove);
        chips->addWidget(chip);
    }
    auto* add = new Chip(m_l10n.add(), MaterialIcon::add, box);
    add->setObjectName(QStringLiteral("productFormAddNote"));
    connect(add, &QPushButton::clicked, this, [this] { startDetached(addQuickNote(), "[ProductFormDialog] note"); });
    chips->addWidget(add);
    v->addLayout(chips);
    return box;
}

// Offers the form's additional categories as chips, checked by id, under a line with the number
// selected.
QWidget* ProductFormDialog::buildAdditionalCategories(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("productFormAdditionalCategories"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(4);
    auto* heading = new QLabel(m_l10n.additionalCategories(), box);
    heading->setProperty(textRole::property, textRole::subtitle);
    v->addWidget(heading);
    auto* count = new QLabel(m_l10n.selectedCountLabel(m_form.additionalCategoryIds.size(), m_l10n.uiSemLimite()), box);
    count->setObjectName(QStringLiteral("productFormAdditionalCount"));
    count->setStyleSheet(QStringLiteral("font-size: 11pt; color: %1;").arg(theme::mutedText.name()));
    v->addWidget(count);
    auto* chips = new FlowLayout(nullptr, 8);
    for (const Category& c : m_form.additionalChoices()) {
        auto* chip = new Chip(c.name, std::nullopt, box);
        chip->setObjectName(QStringLiteral("productFormExtra_") + c.id);
        chip->setCheckable(true);
        chip->setChecked(m_form.additionalCategoryIds.contains(c.id));
        // Connected after setChecked, since toggled would otherwise fire during the build. The id
        // is copied into the slot because c ends with its loop turn.
        connect(chip, &QPushButton::toggled, this, [this, id = c.id](bool on) {
            m_form.setAdditionalCategory(id, on);
            // Needed for the count above, which is a plain label that no signal updates.
            queueRebuild();
        });
        chips->addWidget(chip);
    }
    v->addLayout(chips);
    return box;
}

// Runs one photo pick from start to finish. beginMenuImagePick() can refuse, and then nothing
// happens; otherwise the rebuild shows the pick as running, the coroutine waits for the image to
// be stored, and finishMenuImagePick() closes the pick.
void ProductFormDialog::pickMenuImage()
{
    if (!m_neighbours.menuImagePicker || !m_form.beginMenuImagePick())
        return;
    rebuild();
    startDetached(
        [](QPointer<ProductFormDialog> self, std::shared_ptr<catalog::MenuImagePicker> picker) -> QCoro::Task<> {
            auto picking = catalog::MenuImageStore::pickAndStore(std::move(picker), applicationDocumentsFolder());
            const catalog::MenuImageStore::Outcome outcome = co_await std::move(picking);
            // The dialog may have been destroyed or closed while the picker was open. The null
            // test has to come first, as isVisible() is called through the pointer.
            if (!self || !self->isVisible())
                co_return;
            // Comes before the rebuild, which reads the picking state and the image path to set
            // the buttons and the thumbnail.
            self->m_form.finishMenuImagePick(outcome.path);
            if (outcome.errorMessage)
                showSnackbar(self, SnackbarRequest(*outcome.errorMessage).withTone(SnackbarTone::red));
            self->rebuild();
        }(this, m_neighbours.menuImagePicker(this)),
        "[ProductFormDialog] photo");
}

// Asks for a note in a dialog of its own and waits. No note, or this dialog gone in the meantime,
// ends it without a change.
QCoro::Task<> ProductFormDialog::addQuickNote()
{
    QPointer<ProductFormDialog> self(this);
    auto asking = showNewNoteDialog(this, m_l10n);
    const std::optional<QString> note = co_await std::move(asking);
    if (!self || !note)
        co_return;
    // Rebuilds only when the form took the note; when it reports false, the list on screen is
    // still right.
    if (m_form.addQuickNote(*note))
        rebuild();
}

// Runs the save and turns its outcome into what the user sees: saved closes the dialog, refused
// gives an orange message, a failure that a duplicate could solve offers that as an action, and
// anything else gives a red message.
QCoro::Task<> ProductFormDialog::save()
{
    // The button stays enabled during the wait, so a second click or Enter lands here and is
    // ignored instead of starting a second save.
    if (m_saving)
        co_return;
    m_saving = true;
    QPointer<ProductFormDialog> self(this);
    auto running = catalog::ProductFormSave::run(m_form, m_l10n, m_onSave);
    const catalog::ProductFormSave::Outcome outcome = co_await std::move(running);
    // Until this check passes, no member may be used, not even m_saving: the dialog can be
    // destroyed during the wait.
    if (!self)
        co_return;
    // Cleared before the outcome is handled, so after a refusal or failure the user can correct
    // the form and save again.
    m_saving = false;
    using Kind = catalog::ProductFormSave::Outcome::Kind;
    if (outcome.kind == Kind::saved) {
        accept();
        co_return;
    }
    if (outcome.kind == Kind::refused) {
        showSnackbar(this, SnackbarRequest(outcome.message).withTone(SnackbarTone::orange));
        co_return;
    }
    if (outcome.offerDuplicate && outcome.values) {
        // Copied out because outcome ends with this coroutine, while the snackbar's action can be
        // pressed long after. For the same reason the action checks self before it starts
        // duplicate().
        const catalog::ProductFormValues values = *outcome.values;
        showSnackbar(this, SnackbarRequest(outcome.message, m_l10n.duplicate(), [self, values] {
                               if (self)
                                   startDetached(self->duplicate(values), "[ProductFormDialog] duplicate");
                           }).lastingUntilDismissed());
        co_return;
    }
    showSnackbar(this, SnackbarRequest(outcome.message).withTone(SnackbarTone::red));
}

// Started from the snackbar that save() shows. It saves the edited product's values as a duplicate
// with the new sale mode; for a new product there is nothing to duplicate, so it returns at once.
// The values come in by copy, since a reference might not outlive the wait.
QCoro::Task<> ProductFormDialog::duplicate(catalog::ProductFormValues values)
{
    if (!m_form.editing())
        co_return;
    QPointer<ProductFormDialog> self(this);
    // Remembered for the success message: this dialog closes then, so the snackbar has to show on
    // the parent. With no parent, or with one that is gone, the message is skipped.
    QPointer<QWidget> owner = parentWidget();
    const Product edited = *m_form.editing();
    auto running = catalog::ProductFormSave::duplicateWithNewSaleMode(m_state.catalog(), edited, m_form.nameText,
                                                                      std::move(values), m_l10n);
    const auto outcome = co_await std::move(running);
    if (!self)
        co_return;
    // Done closes the dialog as a normal save does. Otherwise it stays open with the user's input,
    // with a red message if the outcome brings one.
    if (outcome.done) {
        accept();
        if (owner && outcome.message)
            showSnackbar(owner, SnackbarRequest(*outcome.message).withTone(SnackbarTone::green));
        co_return;
    }
    if (outcome.message)
        showSnackbar(this, SnackbarRequest(*outcome.message).withTone(SnackbarTone::red));
}

} // namespace mesavo::ui
