/*
 * Turns the menu share options into JSON and back, and reads and writes them, with the store's
 * texts, in PreferenceStore. Saving goes from toJson to one compact string under a single key.
 * Loading takes that string through a non-throwing parse to fromJson, which starts from the
 * default options and replaces only what it can read. Damaged or partial stored text therefore
 * ends in usable options and not in an exception.
 */
#include "catalog/menu_share/menu_share_options.h"

#include "state/store/preference_store.h"

namespace mesavo::catalog {

namespace {

// A text preference read by type: a value stored as another type counts as absent.
std::optional<QString> readTextPreference(const PreferenceStore& store, const QString& key)
{
    try {
        return store.getString(key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// For flags that default to false: a missing key, null, 1 or the string "true" all give false, so
// only a JSON true turns the flag on.
bool onlyTrue(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

// The mirror of onlyTrue, for flags that default to true: only a JSON false turns the flag off,
// while a missing key, 0 or "false" leaves it on.
bool unlessFalse(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return !(it != json.end() && it->is_boolean() && !it->get<bool>());
}

// The text form of a JSON value: a string as itself, anything else as its JSON text.
QString textForm(const Json& value)
{
    // Strings are taken out directly because their JSON text would carry quotes; a number 12
    // becomes "12".
    if (value.is_string())
        return json::fromUtf8(value.get<std::string>());
    return json::fromUtf8(json::compact(value));
}

} // namespace

// These names are stored, and fromJson finds a format by comparing against them, so renaming one
// makes options already saved under it fall back to story.
QString toStorage(MenuShareFormat format)
{
    switch (format) {
    case MenuShareFormat::story:
        return QStringLiteral("story");
    case MenuShareFormat::square:
        return QStringLiteral("square");
    case MenuShareFormat::pdf:
        return QStringLiteral("pdf");
    case MenuShareFormat::text:
        return QStringLiteral("text");
    }
    return QStringLiteral("story");
}

Json MenuShareOptions::toJson() const
{
    // Built as an explicit array so that an empty selection is written as [] and not as null.
    Json ids = Json::array();
    for (const QString& id : selectedCategoryIds)
        ids.push_back(json::utf8(id));
    Json j = Json::object();
    j["format"] = json::utf8(toStorage(format));
    j["title"] = json::utf8(title);
    j["selectedCategoryIds"] = ids;
    j["includeInactiveProducts"] = includeInactiveProducts;
    j["showLogo"] = showLogo;
    j["showPhone"] = showPhone;
    j["showAddress"] = showAddress;
    j["showMesavoFooter"] = showMesavoFooter;
    j["groupByCategory"] = groupByCategory;
    j["showAdditions"] = showAdditions;
    j["showPizzaSizes"] = showPizzaSizes;
    j["showPizzaFlavors"] = showPizzaFlavors;
    j["showPizzaBorders"] = showPizzaBorders;
    j["showCta"] = showCta;
    j["showPhotos"] = showPhotos;
    j["showDescriptions"] = showDescriptions;
    return j;
}

MenuShareOptions MenuShareOptions::fromJson(const Json& j)
{
    MenuShareOptions o;
    if (!j.is_object())
        return o;
    if (const auto it = j.find("selectedCategoryIds"); it != j.end() && it->is_array()) {
        for (const Json& element : *it) {
            // Duplicates are tested after conversion, so [7, "7"] gives the single id "7"; the
            // first occurrence keeps its place.
            const QString id = textForm(element);
            if (!o.selectedCategoryIds.contains(id))
                o.selectedCategoryIds.append(id);
        }
    }
    if (const auto it = j.find("format"); it != j.end() && it->is_string()) {
        const QString name = json::fromUtf8(it->get<std::string>());
        // The comparison is exact; an unknown name matches nothing and leaves the default format.
        for (MenuShareFormat f : {MenuShareFormat::story, MenuShareFormat::square, MenuShareFormat::pdf, MenuShareFormat::text})
            if (toStorage(f) == name) {
                o.format = f;
                break;
            }
    }
    if (const auto it = j.find("title"); it != j.end() && !it->is_null())
        o.title = textForm(*it);
    // Which helper reads a flag must agree with its default in the struct: a flag whose default
    // changes has to move to the other group.
    o.includeInactiveProducts = onlyTrue(j, "includeInactiveProducts");
    o.showAdditions = onlyTrue(j, "showAdditions");
    o.showPhotos = onlyTrue(j, "showPhotos");
    o.showLogo = unlessFalse(j, "showLogo");
    o.showPhone = unlessFalse(j, "showPhone");
    o.showAddress = unlessFalse(j, "showAddress");
    o.showMesavoFooter = unlessFalse(j, "showMesavoFooter");
    o.groupByCategory = unlessFalse(j, "groupByCategory");
    o.showPizzaSizes = unlessFalse(j, "showPizzaSizes");
    o.showPizzaFlavors = unlessFalse(j, "showPizzaFlavors");
    o.showPizzaBorders = unlessFalse(j, "showPizzaBorders");
    o.showCta = unlessFalse(j, "showCta");
    o.showDescriptions = unlessFalse(j, "showDescriptions");
    return o;
}

MenuShareOptions MenuShareOptions::load(const PreferenceStore& store)
{
    const std::optional<QString> text = readTextPreference(store, kPreferenceKey);
    if (!text || text->isEmpty())
        return {};
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check catches.
    const Json parsed = Json::parse(json::utf8(*text), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return {};
    return fromJson(parsed);
}

void MenuShareOptions::save(PreferenceStore& store) const
{
    store.setString(kPreferenceKey, json::fromUtf8(json::compact(toJson())));
}

MenuShareStoreInfo MenuShareStoreInfo::load(const PreferenceStore& store)
{
    const auto trimmed = [&](const char* key) {
        return readTextPreference(store, QString::fromLatin1(key)).value_or(QString()).trimmed();
    };
    MenuShareStoreInfo info;
    info.storeName = trimmed("loja_nome");
    info.phone = trimmed("loja_fone");
    info.address = trimmed("loja_end1");
    // Stays empty-optional when absent, whereas the six trimmed texts become an empty string.
    info.logoPath = readTextPreference(store, QStringLiteral("loja_logo_path"));
    info.whatsapp = trimmed("loja_whatsapp");
    info.hours = trimmed("loja_hours");
    info.ctaText = trimmed("loja_cta_text");
    return info;
}

} // namespace mesavo::catalog
