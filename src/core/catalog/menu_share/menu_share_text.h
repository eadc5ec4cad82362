#pragma once

#include "catalog/menu_share/menu_share_data.h"
#include "catalog/menu_share/menu_share_options.h"
#include "models/currency_format.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::catalog {

// The accent of every menu output.
inline const QColor kMenuShareAccent(0xB9, 0x4C, 0x2D);

// The text pieces the three outputs share.
namespace menu_text {

// The typed title, else the store's name, else the catalogue's "menu".
QString resolvedTitle(const MenuShareOptions& options, const MenuShareStoreInfo& store, const AppLocalizations& l10n);
// Phone and address as the options allow, joined by " - ".
QString contactLine(const MenuShareStoreInfo& store, const MenuShareOptions& options);
// The store's own call to action, else the chat number's; whatever the options say.
QString ctaLine(const MenuShareStoreInfo& store, const AppLocalizations& l10n);
QString priceLabel(const Product& product, const CurrencyFormat& currency);
QString badgeLabel(MenuProductBadge badge, const AppLocalizations& l10n);
// The group of products without a category is named by the catalogue.
QString sectionTitle(const MenuShareSection& section, const AppLocalizations& l10n);
QStringList textLinesForSection(const MenuShareSection& section, const CurrencyFormat& currency,
                                const AppLocalizations& l10n, const MenuShareOptions& options);

} // namespace menu_text

// The menu as a chat text: header, sections, closing lines; no final line feed.
QString buildMenuShareText(const CurrencyFormat& currency, const MenuShareData& data, const AppLocalizations& l10n,
                           const MenuShareOptions& options, const MenuShareStoreInfo& store);

// The menu as an A4 PDF: one flow per section (a menu without sections still gets its header page).
QByteArray buildMenuSharePdf(const CurrencyFormat& currency, const MenuShareData& data, const AppLocalizations& l10n,
                             const MenuShareOptions& options, const MenuShareStoreInfo& store);

} // namespace mesavo::catalog
