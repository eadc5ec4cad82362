/*
 * Checks a product form, turns it into plain values and runs the save. The run method calls check
 * first and stops at a refusal, so the callback sees only accepted values; an exception from it
 * becomes a failed outcome with a message. When that outcome offers a duplicate,
 * duplicateWithNewSaleMode can copy the product and write the same values to the copy.
 */
#include "catalog/product_form_save.h"

#include "l10n/app_localizations.h"
#include "models/currency_input.h"
#include "state/state_error.h"

#include <cmath>

namespace mesavo::catalog {

CatalogStateFacade::AddProductArgs ProductFormValues::toAddArgs() const
{
    CatalogStateFacade::AddProductArgs a;
    a.active = active;
    a.additionalCategoryIds = additionalCategoryIds;
    a.categoryId = categoryId;
    a.highlightInMenu = highlightInMenu;
    a.kind = kind;
    a.lowStockThreshold = lowStockThreshold;
    a.menuBadges = menuBadges;
    a.menuDescription = menuDescription;
    a.menuImagePath = menuImagePath;
    a.name = name;
    a.pizzaConfig = pizzaConfig;
    a.price = price;
    a.quickNotes = quickNotes;
    a.saleMode = saleMode;
    a.stock = stock;
    a.stockTracking = stockTracking;
    return a;
}

CatalogStateFacade::UpdateProductArgs ProductFormValues::toUpdateArgs() const
{
    CatalogStateFacade::UpdateProductArgs a;
    a.name = name;
    a.price = price;
    a.saleMode = saleMode;
    a.kind = kind;
    a.pizzaConfig = pizzaConfig;
    a.categoryId = categoryId;
    a.lowStockThreshold = lowStockThreshold;
    a.active = active;
    a.additionalCategoryIds = additionalCategoryIds;
    a.quickNotes = quickNotes;
    a.menuDescription = menuDescription;
    a.menuImagePath = menuImagePath;
    // Set exactly when the form holds no image, so the update is told of the removal apart from
    // the empty path.
    a.clearMenuImagePath = !menuImagePath.has_value();
    a.menuBadges = menuBadges;
    a.highlightInMenu = highlightInMenu;
    a.stock = stock;
    a.stockTracking = stockTracking;
    return a;
}

// Reads kilograms with a comma or a point for weight, so "1,5" is 1.5 kg, and whole numbers only
// for units, where "1,5" gives nothing. Blank text gives nothing in either mode.
std::optional<int> ProductFormSave::readStockInput(const QString& text, ProductSaleMode mode)
{
    bool ok = false;
    if (mode == ProductSaleMode::weight) {
        QString normalized = text.trimmed();
        normalized.replace(u',', u'.');
        const double kg = normalized.toDouble(&ok);
        if (!ok || !std::isfinite(kg) || std::abs(kg) * 1000 > 2e9)
            return std::nullopt;
        return weightKgToStockGrams(kg);
    }
    const int units = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(units) : std::nullopt;
}

int ProductFormSave::parseStockInputForSaleMode(const QString& text, ProductSaleMode mode, int fallback)
{
    return readStockInput(text, mode).value_or(fallback);
}

QString ProductFormSave::readErrorMessage(const std::exception& error)
{
    QString text = QString::fromUtf8(error.what());
    // The prefix is 11 characters long, its trailing space included; both numbers must change
    // together.
    if (text.startsWith(QStringLiteral("Bad state: ")))
        text = text.mid(11);
    return text;
}

// The pointer must hold an exception, as rethrowing a null one is undefined; the callers here pass
// std::current_exception() from inside a catch block.
QString ProductFormSave::readErrorMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return readErrorMessage(e);
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

// Refusals come in a fixed order, so the user sees the first that applies. The values may be only
// partly filled when a refusal is set, so look at the refusal before using them. The form is not
// const because a pizza may need its configuration created.
ProductFormSave::Checked ProductFormSave::check(ProductFormState& form, const AppLocalizations& l10n)
{
    Checked out;
    ProductFormValues& v = out.values;
    v.name = form.nameText.trimmed();
    const Category* category = form.selectedCategory();
    const bool pizza = category && category->type == CategoryType::pizza;
    // A pizza needs no typed price, since its price is taken from the configuration below.
    if (v.name.isEmpty() || (!pizza && form.priceText.trimmed().isEmpty())) {
        out.refusal = l10n.fillNamePrice();
        return out;
    }
    if (form.categories().isEmpty()) {
        out.refusal = l10n.createCategoryFirst();
        return out;
    }
    if (form.selectedCategoryId.isEmpty()) {
        out.refusal = l10n.selectCategory();
        return out;
    }
    const bool principal = category && category->type == CategoryType::principal;
    const Product* edited = form.editing() ? &*form.editing() : nullptr;
    v.categoryId = form.selectedCategoryId;
    v.active = form.active;
    v.menuDescription = form.menuDescriptionText.trimmed();
    v.menuImagePath = form.menuImagePath;
    v.menuBadges = form.menuBadges;
    v.highlightInMenu = form.highlightInMenu;
    v.quickNotes = principal || pizza ? form.quickNotes : QStringList();
    if (pizza) {
        form.ensurePizzaConfig();
        const PizzaCategoryConfig config = form.pizzaConfig ? form.pizzaConfig->copyWith(v.name)
                                                            : PizzaCategoryConfig::defaultConfig(v.name);
        v.price = config.startingPrice();
        v.saleMode = ProductSaleMode::unit;
        v.kind = ProductKind::pizza;
        v.additionalCategoryIds = config.additionalCategoryIds;
        v.pizzaConfig = config;
        v.stockTracking = false;
        v.stock = 0;
        v.lowStockThreshold = 0;
        if (config.activeVariations().isEmpty() || config.activeFlavors().isEmpty())
            out.refusal = l10n.uiConfigureMenosTamanhoSaborSalvarPizza();
        return out;
    }
    v.price = parseCurrencyInput(form.priceText);
    v.saleMode = form.saleMode;
    v.kind = ProductKind::standard;
    v.stockTracking = form.stockTracking;
    // A stock typed wrong ("abc10") would save 0 and show the product sold out: refused, nothing saved.
    const auto typedWrong = [&form](const QString& text) {
        // Blank text is not an error: it falls through to the edited product's stock, or 0 for a
        // new product.
        return !text.trimmed().isEmpty() && !readStockInput(text, form.saleMode);
    };
    if (form.stockTracking && (typedWrong(form.stockTextValue) || typedWrong(form.lowStockText))) {
        out.refusal = l10n.stockInputNotANumber();
        return out;
    }
    // With tracking off, unreadable text gets this far and takes the fallback too.
    v.stock = parseStockInputForSaleMode(form.stockTextValue, form.saleMode, edited ? edited->stock : 0);
    v.lowStockThreshold =
        parseStockInputForSaleMode(form.lowStockText, form.saleMode, edited ? edited->lowStockThreshold : 0);
    if (principal && form.saleMode == ProductSaleMode::unit)
        v.additionalCategoryIds = form.additionalCategoryIds;
    return out;
}

QCoro::Task<ProductFormSave::Outcome> ProductFormSave::run(ProductFormState& form, const AppLocalizations& l10n,
                                                           SaveCallback callback)
{
    Outcome outcome;
    Checked checked = check(form, l10n);
    if (checked.refusal) {
        outcome.kind = Outcome::Kind::refused;
        outcome.message = *checked.refusal;
        co_return outcome;
    }
    // Stored before the callback runs, so a failed outcome still carries the values a duplicate
    // needs.
    outcome.values = checked.values;
    // Taken before the wait, so the catch block compares the state at the time of saving even if
    // the form changes meanwhile.
    const std::optional<Product> edited = form.editing();
    const bool hasHistory = form.hasOrderHistory();
    const ProductSaleMode saleMode = form.saleMode;
    try {
        auto task = callback(checked.values);
        co_await std::move(task);
        outcome.kind = Outcome::Kind::saved;
    } catch (...) {
        outcome.kind = Outcome::Kind::failed;
        outcome.message = readErrorMessage(std::current_exception());
        // Offered only when an existing product with order history, not a pizza, was being given
        // another sale mode.
        outcome.offerDuplicate = edited && hasHistory && edited->kind != ProductKind::pizza && saleMode != edited->saleMode;
    }
    co_return outcome;
}

QString ProductFormSave::saleModeCopyName(const QString& name, ProductSaleMode mode)
{
    return name + QStringLiteral(" (") + (mode == ProductSaleMode::weight ? QStringLiteral("kg") : QStringLiteral("un"))
           + QStringLiteral(")");
}

// The product, name and values are taken by value, so the coroutine holds its own copies while
// suspended; catalog and l10n are references and must outlive the task.
QCoro::Task<ProductFormSave::DuplicateOutcome> ProductFormSave::duplicateWithNewSaleMode(
    CatalogStateFacade& catalog, Product edited, QString nameText, ProductFormValues values, const AppLocalizations& l10n)
{
    DuplicateOutcome out;
    auto duplicating = catalog.duplicateProduct(edited);
    const std::optional<Product> copy = co_await std::move(duplicating);
    if (!copy)
        co_return out;
    // Set before the update, so the caller learns of the copy even when the update fails.
    out.copy = copy;
    const QString typed = nameText.trimmed();
    // An unchanged name gets the new mode as a suffix, "Queijo" becoming "Queijo (kg)"; a name the
    // user changed is used as typed.
    const QString name = typed == edited.name.trimmed() ? saleModeCopyName(edited.name, values.saleMode) : typed;
    values.name = name;
    CatalogStateFacade::UpdateProductArgs args = values.toUpdateArgs();
    // The copy keeps its kind and configuration as duplicated.
    args.kind.reset();
    args.pizzaConfig.reset();
    try {
        auto updating = catalog.updateProduct(*copy, std::move(args));
        co_await std::move(updating);
    } catch (...) {
        out.message = readErrorMessage(std::current_exception());
        co_return out;
    }
    out.done = true;
    out.message = l10n.uiCopiaCriadaComoHistoricoProdutoAntigoFoiPreservado(name);
    co_return out;
}

} // namespace mesavo::catalog
