/*
 * Draws one product as a row with name, code, badges, price and stock stepper, and turns clicks
 * and menu choices into catalog calls or callbacks of the owner. The constructor builds the
 * widgets once; setProduct and refresh then only update them from the held product and the state.
 * Menu choices pass through a queued call to handleMenu, which starts a coroutine or hands a task
 * to runStateCall, where errors become a red snackbar. A catalog change may destroy the row while
 * such work is suspended, so the coroutines copy what they need first and check a QPointer before
 * using the tile again.
 */
#include "catalog/tile/product_tile.h"

#include "catalog/price_history/price_history_screen.h"
#include "catalog/product_form_save.h"
#include "catalog/product_tile_rules.h"
#include "kit/app_currency.h"
#include "kit/confirm_dialog.h"
#include "kit/desktop_customer_dialog.h"
#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

namespace mesavo::ui {

namespace product_tile_detail {

using Rules = catalog::ProductTileRules;

// These names are matched literally by the tileBadge selectors in styleSheet(), so a new tone
// needs a case here and a rule there. The return after the switch catches values without a case.
const char* toneName(Rules::BadgeTone tone)
{
    switch (tone) {
    case Rules::BadgeTone::purple: return "purple";
    case Rules::BadgeTone::red: return "red";
    case Rules::BadgeTone::deepOrange: return "deepOrange";
    case Rules::BadgeTone::blueGrey: return "blueGrey";
    case Rules::BadgeTone::primary: return "primary";
    case Rules::BadgeTone::orange: return "orange";
    case Rules::BadgeTone::grey: return "grey";
    case Rules::BadgeTone::green: return "green";
    }
    return "primary";
}

QToolButton* tileIconButton(MaterialIcon icon, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, theme::mutedText, 20));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// "del" has no test of its own and gets its icon from the last line, as does a value this chain
// does not know. A new menu value therefore needs its own branch to avoid the delete icon.
MaterialIcon menuIcon(const QString& value)
{
    if (value == QLatin1String("edit"))
        return MaterialIcon::edit;
    if (value == QLatin1String("price_history"))
        return MaterialIcon::history;
    if (value == QLatin1String("activate"))
        return MaterialIcon::visibility;
    if (value == QLatin1String("deactivate"))
        return MaterialIcon::lock;
    if (value == QLatin1String("dup"))
        return MaterialIcon::addBox;
    if (value == QLatin1String("dup_weight"))
        return MaterialIcon::scale;
    if (value == QLatin1String("toggle_tracking"))
        return MaterialIcon::inventory;
    if (value == QLatin1String("set_stock"))
        return MaterialIcon::editNote;
    if (value == QLatin1String("repor"))
        return MaterialIcon::playlistAdd;
    return MaterialIcon::deleteOutline;
}

// The set/add stock dialog: its OK keeps it open until the text reads as a stock of at least 0.
class ProductStockDialog : public DesktopCustomerDialog {
public:
    // Creates the two empty containers and delegates, because the base class needs them in its
    // options before this class's own constructor body can fill them with a layout.
    ProductStockDialog(const AppLocalizations& l10n, const Product& product, bool setMode, QWidget* parent)
        : ProductStockDialog(l10n, product, setMode, parent, new QWidget, new QWidget)
    {
    }
    // Filled only when OK accepts the input; after a cancel or a close it stays empty.
    std::optional<int> value;

private:
    ProductStockDialog(const AppLocalizations& l10n, const Product& product, bool setMode, QWidget* parent, QWidget* body,
                       QWidget* footer)
        : DesktopCustomerDialog(l10n, options(l10n, setMode, body, footer), parent)
    {
        setObjectName(QStringLiteral("product-tile-stock-dialog"));
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto* caption = new QLabel(setMode ? l10n.newValue() : l10n.quantityToAdd(), body);
        caption->setProperty(textRole::property, textRole::caption);
        v->addWidget(caption);
        auto* row = new QHBoxLayout;
        auto* field = new QLineEdit(setMode ? Rules::setStockInitialText(product, l10n) : QString(), body);
        field->setObjectName(QStringLiteral("product-tile-stock-field"));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        row->addWidget(field, 1);
        if (product.saleMode == ProductSaleMode::weight)
            row->addWidget(new QLabel(QStringLiteral("kg"), body));
        v->addLayout(row);
        v->addStretch(1);
        auto* f = new QHBoxLayout(footer);
        f->setContentsMargins(0, 0, 0, 0);
        f->addStretch(1);
        auto* cancel = new QPushButton(l10n.cancel(), footer);
        cancel->setObjectName(QStringLiteral("product-tile-stock-cancel"));
        cancel->setProperty(variant::property, variant::outlined);
        auto* ok = new QPushButton(QStringLiteral("OK"), footer);
        ok->setObjectName(QStringLiteral("product-tile-stock-ok"));
        ok->setProperty(variant::property, variant::filled);
        ok->setDefault(true);
        f->addWidget(cancel);
        f->addWidget(ok);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // The product is captured by copy and decides how the text is read. Unreadable text and
        // negative numbers leave the dialog open; 0 is accepted. The value is stored before
        // accept(), since the code waiting on the dialog reads it once the dialog has finished.
        connect(ok, &QPushButton::clicked, this, [this, field, product] {
            const auto read = Rules::parseStockInput(product, field->text());
            if (!read || *read < 0)
                return;
            value = read;
            accept();
        });
        // Runs on the next pass of the event loop, when the dialog can be on screen and take
        // focus. Selecting everything lets the first keystroke replace the prefilled stock. With
        // field as context, the call is dropped if the dialog is gone by then.
        QTimer::singleShot(0, field, [field] {
            field->setFocus();
            field->selectAll();
        });
    }

    // Static because it is evaluated as an argument of the base constructor, before any part of
    // this object exists.
    static Options options(const AppLocalizations& l10n, bool setMode, QWidget* body, QWidget* footer)
    {
        Options o;
        o.title = setMode ? l10n.setStock() : l10n.replenishStock();
        o.icon = MaterialIcon::inventory;
        o.body = body;
        o.footer = footer;
        o.width = 420;
        o.height = 250;
        return o;
    }
};

// The delete entry, drawn by us so its label takes the error colour: a menu gives all its items one text colour.
class DangerMenuRow : public QFrame {
public:
    DangerMenuRow(const QIcon& icon, const QString& text, QAction* action, QMenu* menu)
        : QFrame(menu), m_action(action), m_menu(menu)
    {
        setObjectName(QStringLiteral("dangerMenuRow"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        setStyleSheet(QStringLiteral("QFrame#dangerMenuRow { background: transparent; }"
                                     "QFrame#dangerMenuRow:hover { background: rgba(211, 47, 47, 0.08); }"
                                     "QLabel { color: %1; background: transparent; }")
                          .arg(theme::error.name()));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 6, 18, 6); // lined up with the menu's own icon column
        row->setSpacing(10);
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(icon.pixmap(20, 20));
        row->addWidget(iconLabel);
        row->addWidget(new QLabel(text, this), 1);
    }

protected:
    // A custom widget in a menu gets the mouse events itself, so it has to close the menu and
    // trigger its action by hand. A release outside the row, after dragging away, does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
            return;
        // Closing comes first so that the menu is away before the action takes effect. The menu
        // owns the action and deletes itself on close, hence the guarded pointer.
        QPointer<QAction> action(m_action);
        m_menu->close();
        if (action)
            action->trigger();
    }

private:
    QAction* m_action;
    QMenu* m_menu;
};

} // namespace product_tile_detail

using namespace product_tile_detail;

// Badge colours hang on the tileBadge property and the other labels on tileRole, both set in this
// file. The constructor does not install this sheet, so the labels get these looks only once it is
// set on the tile or somewhere above it. The three colours are passed in one arg call: %1 is
// error, %2 primary (used twice), %3 muted text.
QString ProductTile::styleSheet()
{
    return QStringLiteral(
               "QLabel[tileBadge] { color: white; font-size: 10px; font-weight: 600; border-radius: 4px; padding: 1px 6px; }"
               "QLabel[tileBadge=\"purple\"] { background: #7B1FA2; }"
               "QLabel[tileBadge=\"red\"] { background: %1; }"
               "QLabel[tileBadge=\"deepOrange\"] { background: #E64A19; }"
               "QLabel[tileBadge=\"blueGrey\"] { background: #607D8B; }"
               "QLabel[tileBadge=\"primary\"] { background: %2; }"
               "QLabel[tileBadge=\"orange\"] { background: #F57C00; }"
               "QLabel[tileBadge=\"grey\"] { background: #9E9E9E; }"
               "QLabel[tileBadge=\"green\"] { background: #388E3C; }"
               "QLabel[tileRole=\"code\"] { color: %3; font-size: 12px; }"
               "QLabel[tileRole=\"price\"] { color: %2; font-weight: 600; }"
               "QLabel[tileRole=\"stock\"] { font-weight: 600; min-width: 28px; }")
        .arg(theme::error.name(), theme::primary.name(), theme::mutedText.name());
}

ProductTile::ProductTile(AppState& state, const AppLocalizations& l10n, Product product, Actions actions, QWidget* parent)
    : QFrame(parent), m_state(state), m_l10n(l10n), m_product(std::move(product)), m_actions(std::move(actions))
{
    // The names of the child controls and the menu are derived from this one. setProduct does not
    // renew it, so a tile should stay with the same product id for its lifetime.
    setObjectName(QStringLiteral("product-tile-") + m_product.id);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 10, 4, 10);
    row->setSpacing(12);
    auto* info = new QVBoxLayout;
    info->setSpacing(3);
    m_name = new QLabel(this);
    // Product names are free text; without this a name containing tags would be rendered as rich
    // text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setProperty(textRole::property, textRole::subtitle);
    // Ignoring the width hint keeps a long name from widening the row; the label takes what the
    // stretch leaves it and wraps.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 2 + 2); // two lines at most
    m_code = new QLabel(this);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setProperty("tileRole", QStringLiteral("code"));
    m_badges = new QWidget(this);
    m_badgesLayout = new QHBoxLayout(m_badges);
    m_badgesLayout->setContentsMargins(0, 2, 0, 0);
    m_badgesLayout->setSpacing(6);
    info->addWidget(m_name);
    info->addWidget(m_code);
    info->addWidget(m_badges);
    row->addLayout(info, 1);

    auto* priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(4);
    m_price = new QLabel(this);
    m_price->setObjectName(objectName() + QStringLiteral("-price"));
    m_price->setProperty("tileRole", QStringLiteral("price"));
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    priceColumn->addWidget(m_price, 0, Qt::AlignRight);
    m_stepper = new QWidget(this);
    auto* stepper = new QHBoxLayout(m_stepper);
    stepper->setContentsMargins(0, 0, 0, 0);
    stepper->setSpacing(2);
    auto* minus = tileIconButton(MaterialIcon::removeCircleOutline, objectName() + QStringLiteral("-minus"), m_stepper);
    auto* plus = tileIconButton(MaterialIcon::addCircle, objectName() + QStringLiteral("-plus"), m_stepper);
    m_stepperValue = new QLabel(m_stepper);
    m_stepperValue->setObjectName(objectName() + QStringLiteral("-stock"));
    m_stepperValue->setProperty("tileRole", QStringLiteral("stock"));
    m_stepperValue->setAlignment(Qt::AlignCenter);
    stepper->addWidget(minus);
    stepper->addWidget(m_stepperValue);
    stepper->addWidget(plus);
    priceColumn->addWidget(m_stepper, 0, Qt::AlignRight);
    row->addLayout(priceColumn);
    m_more = tileIconButton(MaterialIcon::moreVert, objectName() + QStringLiteral("-more"), this);
    m_more->setToolTip(l10n.uiMaisOpcoes());
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    // The lambdas read m_product at the moment of the click, so they pass on the latest product
    // given to setProduct. Minus and plus send a change of -1 or 1, not a new total.
    connect(minus, &QToolButton::clicked, this,
            [this] { runStateCall(m_state.catalog().adjustStock(m_product, -1), "[ProductTile] minus"); });
    connect(plus, &QToolButton::clicked, this,
            [this] { runStateCall(m_state.catalog().adjustStock(m_product, 1), "[ProductTile] plus"); });
    connect(m_more, &QToolButton::clicked, this, [this] { showMenu(); });
    // Comes last because it writes to the labels and containers created above; forcing it fills
    // them whatever they hold.
    refresh(true);
}

// The stock control switch is compared as well, because it changes the stepper and badges even
// when the product itself is equal. Callers can pass every product again after a state change, and
// unchanged rows cost only this comparison.
void ProductTile::setProduct(const Product& product)
{
    if (product == m_product && m_stockControl == m_state.enableStockControl())
        return;
    m_product = product;
    refresh(false);
}

// Brings all labels in line with m_product and the current state. With force off, the name and the
// badges are touched only if they differ from what is shown.
void ProductTile::refresh(bool force)
{
    // Remembered so that setProduct can tell whether the row was drawn under the present setting.
    m_stockControl = m_state.enableStockControl();
    const Product& p = m_product;
    if (force || m_name->text() != p.name)
        m_name->setText(p.name);
    m_code->setText(m_l10n.uiCodigoProductIdSplit(Rules::code(p.id)));
    QString price = AppCurrency::formatOf(m_state).format(p.price);
    if (p.saleMode == ProductSaleMode::weight)
        price += QStringLiteral("/kg");
    m_price->setText(price);
    const bool stepper = Rules::showsStepper(p, m_stockControl);
    m_stepper->setVisible(stepper);
    if (stepper)
        m_stepperValue->setText(QString::number(p.stock));

    const auto badges = Rules::badges(p, m_stockControl, m_l10n);
    // A fingerprint of the badges, one "text|tone" string each: a badge reading New in red gives
    // "New|red". It is kept as a property on the container, so a change of text, tone or order
    // triggers a rebuild and an equal list does not.
    QStringList shown;
    for (const auto& b : badges)
        shown.append(b.text + QLatin1Char('|') + QLatin1String(toneName(b.tone)));
    if (force || m_badges->property("shown").toStringList() != shown) {
        // takeAt hands over the layout item but not its widget, so both are deleted. The trailing
        // stretch has no widget, and deleting that null pointer does nothing.
        while (QLayoutItem* item = m_badgesLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& b : badges) {
            auto* label = new QLabel(b.text, m_badges);
            label->setTextFormat(Qt::PlainText);
            label->setProperty("tileBadge", QLatin1String(toneName(b.tone)));
            m_badgesLayout->addWidget(label);
        }
        m_badgesLayout->addStretch(1);
        m_badges->setProperty("shown", shown);
    }
    // The effect's presence doubles as the record of whether the row is faded, so it is installed
    // or removed only when the active flag really changes. Passing nullptr makes Qt delete the old
    // effect.
    if (!p.active && !graphicsEffect()) {
        auto* faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.5);
        setGraphicsEffect(faded);
    } else if (p.active && graphicsEffect()) {
        setGraphicsEffect(nullptr);
    }
}

// Opens the editor for a left release inside the tile; dragging out before releasing cancels the
// click. The tool buttons handle their own clicks, so using the stepper or the menu button does
// not end up here.
void ProductTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.openEditor)
        m_actions.openEditor();
}

// Builds the menu anew on each call, so its entries fit the product and settings of that moment.
// It deletes itself when closed, and the returned pointer must not be kept beyond that.
QMenu* ProductTile::showMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName() + QStringLiteral("-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& entry : Rules::menuEntries(m_product, m_state.enableStockControl(), m_l10n)) {
        // An entry with an empty value stands for a separator.
        if (entry.value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const bool del = entry.value == QLatin1String("del");
        const QIcon icon = makeIcon(menuIcon(entry.value), del ? theme::error : theme::mutedText, 20);
        // Limits a label to 260 pixels, with dots at the end, so that a long text cannot stretch
        // the menu.
        const QString label = menu->fontMetrics().elidedText(entry.label, Qt::ElideRight, 260);
        QAction* action = nullptr;
        if (del) {
            auto* widgetAction = new QWidgetAction(menu);
            widgetAction->setText(label);
            // The action takes ownership of the row widget, and the menu owns the action, so both
            // go away with the menu.
            widgetAction->setDefaultWidget(new DangerMenuRow(icon, label, widgetAction, menu));
            menu->addAction(widgetAction);
            action = widgetAction;
        } else {
            action = menu->addAction(icon, label);
        }
        action->setObjectName(objectName() + QLatin1Char('-') + entry.value);
        // After the menu has closed: an action may open a dialog or change the state that rebuilds the row.
        connect(action, &QAction::triggered, this, [this, value = entry.value] {
            // The value travels by copy because the entry list no longer exists when this runs.
            // With the tile as context, Qt drops the pending call if the tile is destroyed first.
            QMetaObject::invokeMethod(this, [this, value] { handleMenu(value); }, Qt::QueuedConnection);
        });
    }
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 36px; padding: 6px 18px 6px 10px; }"));
    // popup returns at once, so the caller gets the menu while it is still open.
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    return menu;
}

// Carries out the choice named by value; an unknown value does nothing. Plain catalog calls go
// through runStateCall, while flows that ask the user something or handle their own errors are
// started directly.
void ProductTile::handleMenu(const QString& value)
{
    CatalogStateFacade& catalog = m_state.catalog();
    if (value == QLatin1String("edit")) {
        if (m_actions.openEditor)
            m_actions.openEditor();
    } else if (value == QLatin1String("price_history")) {
        startDetached(showPriceHistory(this, m_state, m_l10n, m_product), "[ProductTile] price history");
    } else if (value == QLatin1String("del")) {
        if (m_actions.remove)
            m_actions.remove();
    } else if (value == QLatin1String("deactivate")) {
        runStateCall(catalog.toggleProductActive(m_product, false), "[ProductTile] deactivate");
    } else if (value == QLatin1String("activate")) {
        startDetached(attemptActivate(), "[ProductTile] activate");
    } else if (value == QLatin1String("dup")) {
        // duplicateProduct returns the copy, which this entry has no use for; the wrapper awaits
        // it and yields the plain Task that runStateCall takes. The lambda takes parameters in
        // place of captures because parameters are kept in the coroutine frame, while captures
        // would die with the temporary lambda at the first suspension.
        runStateCall(
            [](CatalogStateFacade& facade, Product product) -> QCoro::Task<> {
                auto duplicating = facade.duplicateProduct(std::move(product));
                co_await std::move(duplicating);
            }(catalog, m_product),
            "[ProductTile] duplicate");
    } else if (value == QLatin1String("dup_weight")) {
        startDetached(duplicateAsWeight(), "[ProductTile] duplicate as weight");
    } else if (value == QLatin1String("toggle_tracking")) {
        runStateCall(catalog.toggleProductStockTracking(m_product, !m_product.stockTracking), "[ProductTile] tracking");
    } else if (value == QLatin1String("set_stock") || value == QLatin1String("repor")) {
        startDetached(showSetStockDialog(value == QLatin1String("set_stock")), "[ProductTile] stock");
    }
}

// Runs a task to its end without blocking the caller and shows what it throws. The snackbar is
// tied to the window and not to the tile, so an error still appears when the change has removed
// this row; if the window is gone too, the message is dropped.
void ProductTile::runStateCall(QCoro::Task<> call, const char* context)
{
    startDetached(
        [](QPointer<QWidget> where, QCoro::Task<> running) -> QCoro::Task<> {
            try {
                co_await std::move(running);
            } catch (...) {
                const QString message = catalog::ProductFormSave::readErrorMessage(std::current_exception());
                if (where)
                    showSnackbar(where, SnackbarRequest(message).withTone(SnackbarTone::red));
            }
        }(QPointer<QWidget>(window()), std::move(call)),
        context);
}

QCoro::Task<> ProductTile::showSetStockDialog(bool setMode)
{
    QPointer<ProductTile> self(this);
    // A copy, since m_product may be replaced by setProduct while the dialog is open. The result
    // is applied to the product the user opened it for.
    const Product product = m_product;
    auto* dialog = new ProductStockDialog(m_l10n, product, setMode, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ProductStockDialog> guard(dialog);
    dialog->open();
    DialogFinished finished{dialog};
    const int result = co_await finished;
    // The tile is checked before any member is used, and the dialog before its value is read,
    // because either may have been deleted during the wait.
    if (!self || result != QDialog::Accepted || !guard || !guard->value)
        co_return;
    const int value = *guard->value;
    // The same number means two things: with 5 entered, set mode writes a stock of 5, while add
    // mode raises the present stock by 5.
    if (setMode) {
        CatalogStateFacade::UpdateProductArgs args;
        args.stock = value;
        runStateCall(m_state.catalog().updateProduct(product, args), "[ProductTile] set stock");
    } else {
        runStateCall(m_state.catalog().adjustStock(product, value), "[ProductTile] add stock");
    }
}

QCoro::Task<> ProductTile::attemptActivate()
{
    const Product product = m_product;
    CatalogStateFacade& catalog = m_state.catalog();
    // Only a tracked product with a stock of exactly 0 needs the question. An untracked one, or a
    // tracked one with 3 or -3 in stock, is activated right away.
    if (!product.stockTracking || product.stock != 0) {
        runStateCall(catalog.toggleProductActive(product, true), "[ProductTile] activate");
        co_return;
    }
    QPointer<ProductTile> self(this);
    auto asking = askToConfirm(this, m_l10n.activateProduct(), m_l10n.zeroStockActivateMessage(), m_l10n.cancel(),
                               m_l10n.deliveryCourierActivate());
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    // Tracking first: that change rewrites the record the row holds, which is still inactive.
    runStateCall(
        [](CatalogStateFacade& facade, Product held) -> QCoro::Task<> {
            // The steps are awaited in turn, so if the first throws, the product is not activated
            // and runStateCall shows the error.
            auto untracking = facade.toggleProductStockTracking(held, false);
            co_await std::move(untracking);
            auto activating = facade.toggleProductActive(held, true);
            co_await std::move(activating);
        }(catalog, product),
        "[ProductTile] activate");
}

// Creates a copy, then gives it the weight name and sale mode, then offers it for editing.
// Everything needed after the first wait is copied into locals here, because adding a product may
// rebuild the list and destroy this tile; state and l10n are references to objects that must
// outlive the coroutine.
QCoro::Task<> ProductTile::duplicateAsWeight()
{
    QPointer<ProductTile> self(this);
    QPointer<QWidget> window = this->window();
    AppState& state = m_state;
    const AppLocalizations& l10n = m_l10n;
    const auto editProduct = m_actions.editProduct;
    const Product product = m_product;
    try {
        auto duplicating = state.catalog().duplicateProduct(product);
        const std::optional<Product> copy = co_await std::move(duplicating);
        if (!copy)
            co_return;
        const QString name = catalog::ProductTileRules::weightCopyName(product.name);
        CatalogStateFacade::UpdateProductArgs args;
        args.name = name;
        args.saleMode = ProductSaleMode::weight;
        auto updating = state.catalog().updateProduct(*copy, args);
        co_await std::move(updating);
        // The copy was returned before the update and still has the old name and sale mode. The
        // record with the same id in the state is preferred, and the earlier copy serves only when
        // none is found.
        Product updated = *copy;
        for (const Product& p : state.products())
            if (p.id == copy->id)
                updated = p;
        if (window)
            showSnackbar(window, SnackbarRequest(l10n.uiCopiaCriadaComoAjustePrecoKgAntesUsar(name)));
        // The message above needs just the window, but the editor is opened only if the tile still
        // exists and its owner supplied the callback.
        if (self && editProduct)
            editProduct(updated);
    } catch (...) {
        const QString message = catalog::ProductFormSave::readErrorMessage(std::current_exception());
        if (window)
            showSnackbar(window, SnackbarRequest(message).withTone(SnackbarTone::red));
    }
}

} // namespace mesavo::ui
