/*
 * Writes the menu as plain text for messages and as a PDF. Both forms take their title, contact,
 * call to action and section lines from the helpers in menu_text, so a wording change there shows
 * in both. The text form joins all sections into one message, while the PDF gives each section its
 * own page start with title, contact and closing lines repeated. An empty string from a helper
 * means "leave this part out", and the two builders test for it.
 */
#include "catalog/menu_share/menu_share_text.h"

#include "catalog/menu_share/menu_share_chips.h"
#include "catalog/menu_share/menu_share_image.h"
#include "l10n/app_localizations.h"
#include "reports/export/pdf/pdf_layout.h"

#include <QFontDatabase>

namespace mesavo::catalog {

namespace menu_text {

// The first non-blank source wins: the typed title, then the store's name, then the catalogue's
// word, so a title cleared by the user still gives a heading.
QString resolvedTitle(const MenuShareOptions& options, const MenuShareStoreInfo& store, const AppLocalizations& l10n)
{
    const QString typed = options.title.trimmed();
    if (!typed.isEmpty())
        return typed;
    if (!store.storeName.isEmpty())
        return store.storeName;
    return l10n.menu();
}

// Joining only the parts that are present leaves no stray separator: phone and address give "phone
// - address", a phone alone gives just the phone.
QString contactLine(const MenuShareStoreInfo& store, const MenuShareOptions& options)
{
    QStringList parts;
    if (options.showPhone && !store.phone.isEmpty())
        parts.append(store.phone);
    if (options.showAddress && !store.address.isEmpty())
        parts.append(store.address);
    return parts.join(QStringLiteral(" - "));
}

// Does not look at showCta; both builders apply that switch themselves.
QString ctaLine(const MenuShareStoreInfo& store, const AppLocalizations& l10n)
{
    const QString own = store.ctaText.trimmed();
    if (!own.isEmpty())
        return own;
    // A blank WhatsApp number falls back to the phone. With neither there is no one to contact, so
    // the line is dropped.
    const QString number = (store.whatsapp.trimmed().isEmpty() ? store.phone : store.whatsapp).trimmed();
    return number.isEmpty() ? QString() : l10n.menuShareCta(number);
}

QString priceLabel(const Product& product, const CurrencyFormat& currency)
{
    QString text = currency.format(product.price);
    // Products sold by weight are priced per kilogram, so 10 is shown as the formatted amount
    // followed by "/kg".
    if (product.saleMode == ProductSaleMode::weight)
        text += QStringLiteral("/kg");
    return text;
}

QString badgeLabel(MenuProductBadge badge, const AppLocalizations& l10n)
{
    switch (badge) {
    case MenuProductBadge::bestSeller:
        return l10n.menuProductBadgeBestSeller();
    case MenuProductBadge::newItem:
        return l10n.menuProductBadgeNew();
    case MenuProductBadge::promotion:
        return l10n.menuProductBadgePromotion();
    case MenuProductBadge::vegetarian:
        return l10n.menuProductBadgeVegetarian();
    case MenuProductBadge::spicy:
        return l10n.menuProductBadgeSpicy();
    case MenuProductBadge::servesTwo:
        return l10n.menuProductBadgeServesTwo();
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets compilers
    // warn when a badge is added without a label.
    return {};
}

// An empty result means the section has no heading, which the text builder and menuPdfFlow() both
// respect.
QString sectionTitle(const MenuShareSection& section, const AppLocalizations& l10n)
{
    switch (section.kind) {
    case MenuShareSection::Kind::addition:
        return l10n.menuShareAdditions();
    case MenuShareSection::Kind::pizza: {
        const QString title = section.title();
        // Blankness is judged on the trimmed title, but a title that has text is returned
        // unchanged.
        return title.trimmed().isEmpty() ? l10n.menuSharePizzas() : title;
    }
    case MenuShareSection::Kind::regular:
        // Products without a category gather under a group the program names.
        if (section.showTitle && section.category.id == MenuShareChips::kOtherId)
            return l10n.menuShareOther();
        return section.title();
    }
    return {};
}

// Item lines begin with "- ", pizza subheadings end with a colon and have no dash, and
// descriptions are indented by two spaces. menuPdfFlow() relies on that dash prefix, so the two
// must change together.
QStringList textLinesForSection(const MenuShareSection& section, const CurrencyFormat& currency,
                                const AppLocalizations& l10n, const MenuShareOptions& options)
{
    const QString dash = QStringLiteral("- ");
    QStringList lines;
    switch (section.kind) {
    case MenuShareSection::Kind::regular:
        for (const Product& p : section.products) {
            QString line = dash;
            if (!p.menuBadges.isEmpty()) {
                QStringList labels;
                for (MenuProductBadge b : p.menuBadges)
                    labels.append(badgeLabel(b, l10n));
                // Badges come before the name: two labels A and B on a product Soup give "- [A |
                // B] Soup: " and then the price.
                line += u'[' + labels.join(QStringLiteral(" | ")) + QStringLiteral("] ");
            }
            line += p.name + QStringLiteral(": ") + priceLabel(p, currency);
            lines.append(line);
            // A missing description and one made only of spaces are treated alike, and neither
            // adds a line.
            const QString description = p.menuDescription.value_or(QString()).trimmed();
            if (options.showDescriptions && !description.isEmpty())
                lines.append(QStringLiteral("  ") + description);
        }
        break;
    case MenuShareSection::Kind::addition:
        // Additions show their price as an extra charge and carry no badges or descriptions.
        for (const Product& p : section.products)
            lines.append(dash + p.name + u' ' + l10n.menuSharePricePlus(currency.format(p.price)));
        break;
    case MenuShareSection::Kind::pizza:
        if (options.showPizzaSizes) {
            lines.append(l10n.menuSharePizzaSizes() + u':');
            // When sizes are missing the heading stays and a notice takes the place of the list,
            // so the gap is visible to the reader; flavors work the same way.
            if (section.missingSizes)
                lines.append(dash + l10n.menuSharePizzaMissingSizes());
            else
                for (const auto& size : section.sizes) {
                    const QString price = currency.format(size.price);
                    // The parentheses matter: without them the conditional would apply to the
                    // whole concatenation and not just to the price.
                    lines.append(dash + size.name + QStringLiteral(": ")
                                 + (size.isFromPrice ? l10n.menuShareFromPrice(price) : price));
                }
        }
        if (options.showPizzaFlavors) {
            lines.append(l10n.menuSharePizzaFlavors() + u':');
            if (section.missingFlavors)
                lines.append(dash + l10n.menuSharePizzaMissingFlavors());
            else
                for (const auto& flavor : section.flavors)
                    lines.append(dash + flavor.name);
        }
        // Borders are optional, so an empty list drops the heading too, with no notice as for
        // sizes and flavors.
        if (options.showPizzaBorders && !section.borders.isEmpty()) {
            lines.append(l10n.menuSharePizzaBorders() + u':');
            for (const auto& border : section.borders) {
                QString line = dash + border.name;
                // A border without an extra charge is listed by name alone, not as plus zero.
                if (border.price > 0)
                    line += u' ' + l10n.menuSharePricePlus(currency.format(border.price));
                lines.append(line);
            }
        }
        break;
    }
    return lines;
}

} // namespace menu_text

QString buildMenuShareText(const CurrencyFormat& currency, const MenuShareData& data, const AppLocalizations& l10n,
                           const MenuShareOptions& options, const MenuShareStoreInfo& store)
{
    QStringList lines{menu_text::resolvedTitle(options, store, l10n)};
    const QString contact = menu_text::contactLine(store, options);
    if (!contact.isEmpty())
        lines.append(contact);
    if (!store.hours.isEmpty())
        lines.append(store.hours);
    // A blank line separates the header from the first section; each section adds its own after
    // its lines.
    lines.append(QString());
    for (const MenuShareSection& section : data.sections) {
        const QString title = menu_text::sectionTitle(section, l10n);
        // WhatsApp shows text between asterisks in bold, so section titles stand out in the
        // message.
        if (!title.isEmpty())
            lines.append(u'*' + title + u'*');
        lines += menu_text::textLinesForSection(section, currency, l10n, options);
        lines.append(QString());
    }
    const QString cta = menu_text::ctaLine(store, l10n);
    if (options.showCta && !cta.isEmpty())
        lines.append(cta);
    if (options.showMesavoFooter)
        lines.append(l10n.menuShareGeneratedByMesavo());
    // The trim removes the blank line left at the end when neither the call to action nor the
    // footer follows the last section.
    return lines.join(u'\n').trimmed();
}

namespace {

// The pages' Roboto when the program registered it; the documents' face otherwise.
QString menuPdfFamily()
{
    return QFontDatabase::hasFamily(kMenuShareFontFamily) ? kMenuShareFontFamily : QString();
}

pdf::TextStyle menuPdfStyle(double size, bool bold = false, QColor color = Qt::black)
{
    pdf::TextStyle style;
    style.family = menuPdfFamily();
    style.size = size;
    style.bold = bold;
    style.color = color;
    return style;
}

constexpr double kMenuPdfTextSize = 11;

// Lays out one section with the full header and closing lines around it. The section pointer is
// only tested for null, which suppresses the colored title bar; the text of the bar and the lines
// arrive already built. Empty contact, cta or footer strings drop their spacer as well, so no gap
// remains.
QList<pdf::BlockPtr> menuPdfFlow(const QString& title, const QString& contact, const MenuShareSection* section,
                                 const QString& sectionTitle, const QStringList& lines, const QString& cta,
                                 const QString& footer)
{
    QList<pdf::BlockPtr> blocks;
    blocks.append(pdf::text(title, menuPdfStyle(24, true)));
    if (!contact.isEmpty()) {
        blocks.append(pdf::spacer(4));
        blocks.append(pdf::text(contact, menuPdfStyle(kMenuPdfTextSize)));
    }
    blocks.append(pdf::spacer(20));
    if (section && !sectionTitle.isEmpty()) {
        pdf::BoxStyle bar;
        bar.padding = pdf::Insets::symmetric(10, 8);
        bar.background = kMenuShareAccent;
        blocks.append(pdf::box(pdf::text(sectionTitle, menuPdfStyle(kMenuPdfTextSize, true, Qt::white)), bar));
        blocks.append(pdf::spacer(8));
    }
    // Iterates by value because the line is edited. The text form's dash is removed, so "- Soup:
    // 5" prints as "Soup: 5", while subheadings and indented descriptions pass unchanged.
    for (QString line : lines) {
        if (line.startsWith(QStringLiteral("- ")))
            line = line.mid(2);
        pdf::BoxStyle spaced;
        spaced.padding = pdf::Insets{0, 4, 0, 4};
        blocks.append(pdf::box(pdf::text(line, menuPdfStyle(kMenuPdfTextSize)), spaced));
    }
    if (!cta.isEmpty()) {
        blocks.append(pdf::spacer(16));
        blocks.append(pdf::text(cta, menuPdfStyle(kMenuPdfTextSize, true)));
    }
    if (!footer.isEmpty()) {
        blocks.append(pdf::spacer(18));
        blocks.append(pdf::text(footer, menuPdfStyle(10)));
    }
    return blocks;
}

} // namespace

QByteArray buildMenuSharePdf(const CurrencyFormat& currency, const MenuShareData& data, const AppLocalizations& l10n,
                             const MenuShareOptions& options, const MenuShareStoreInfo& store)
{
    const QString title = menu_text::resolvedTitle(options, store, l10n);
    const QString contact = menu_text::contactLine(store, options);
    const QString ctaText = menu_text::ctaLine(store, l10n);
    // Switched-off parts become empty strings, which is how menuPdfFlow() is told to omit them.
    const QString cta = options.showCta ? ctaText : QString();
    const QString footer = options.showMesavoFooter ? l10n.menuShareGeneratedByMesavo() : QString();

    pdf::Document document;
    document.title = title;
    document.margins = pdf::Insets::all(28);
    if (data.sections.isEmpty()) {
        // An empty menu still gets a page, or the file would hold none.
        document.blocks = menuPdfFlow(title, contact, nullptr, QString(), {}, cta, footer);
    }
    for (qsizetype i = 0; i < data.sections.size(); ++i) {
        const MenuShareSection& section = data.sections[i];
        // The break goes before every section but the first, so three sections get two breaks and
        // no blank page at either end.
        if (i > 0)
            document.blocks.append(pdf::pageBreak());
        document.blocks += menuPdfFlow(title, contact, &section, menu_text::sectionTitle(section, l10n),
                                       menu_text::textLinesForSection(section, currency, l10n, options), cta, footer);
    }
    return pdf::renderPdf(document);
}

} // namespace mesavo::catalog
