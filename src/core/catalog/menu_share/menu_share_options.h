#pragma once

#include "models/json_read.h"

#include <QString>
#include <QStringList>

namespace mesavo {
class PreferenceStore;
}

namespace mesavo::catalog {

enum class MenuShareFormat { story, square, pdf, text };
QString toStorage(MenuShareFormat format); // "story", "square", "pdf", "text"

// What the user chose to share; kept between uses under "menu_share_options_v1".
struct MenuShareOptions {
    static inline const QString kPreferenceKey = QStringLiteral("menu_share_options_v1");

    MenuShareFormat format = MenuShareFormat::story;
    QString title = QStringLiteral("Cardapio");
    QStringList selectedCategoryIds; // a set in insertion order; empty: every category
    bool includeInactiveProducts = false;
    bool showLogo = true;
    bool showPhone = true;
    bool showAddress = true;
    bool showMesavoFooter = true;
    bool groupByCategory = true;
    bool showAdditions = false;
    bool showPizzaSizes = true;
    bool showPizzaFlavors = true;
    bool showPizzaBorders = true;
    bool showCta = true;
    bool showPhotos = false;
    bool showDescriptions = true;

    // The 16 keys in declaration order.
    Json toJson() const;
    // Lenient: a value of another type takes the field's fallback.
    static MenuShareOptions fromJson(const Json& json);
    // The stored options; anything unreadable gives the defaults.
    static MenuShareOptions load(const PreferenceStore& store);
    void save(PreferenceStore& store) const;

    bool operator==(const MenuShareOptions&) const = default;
};

// The store's texts the menu shows, read from its seven preferences.
struct MenuShareStoreInfo {
    QString storeName;
    QString phone;
    QString address;
    std::optional<QString> logoPath; // as stored, not trimmed
    QString whatsapp;
    QString hours;
    QString ctaText;

    static MenuShareStoreInfo load(const PreferenceStore& store);
    bool operator==(const MenuShareStoreInfo&) const = default;
};

} // namespace mesavo::catalog
