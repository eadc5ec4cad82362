/*
 * Reads keys.json and one file per locale a single time, then answers questions about keys,
 * argument kinds and texts from memory. A text is sought in the locale itself, then along the
 * links to keys that share texts, and at last in pt.
 */
#include "catalogue_data.h"

#include "l10n/catalogue_sources.h"

#include <fstream>
#include <stdexcept>

namespace mesavo::test {

namespace {
// The ordered JSON type keeps keys as they stand in the file, which the order checks rely on; the
// default type would sort them.
nlohmann::ordered_json readJson(const std::string& name)
{
    std::ifstream in(std::string(MESAVO_L10N_DATA_DIR) + "/" + name);
    if (!in)
        throw std::runtime_error("cannot read " + name);
    return nlohmann::ordered_json::parse(in);
}
} // namespace

const CatalogueData& CatalogueData::instance()
{
    // Built on the first call. If a file can't be read or parsed the exception leaves that call,
    // and the next call tries again.
    static const CatalogueData data;
    return data;
}

CatalogueData::CatalogueData()
    : m_meta(readJson("keys.json"))
{
    for (const char* locale : {"pt", "pt_BR", "en", "es", "fr"})
        m_texts[locale] = readJson(std::string(locale) + ".json");
}

std::vector<std::string> CatalogueData::keys() const
{
    std::vector<std::string> out;
    for (const auto& [key, value] : m_meta.items())
        out.push_back(key);
    return out;
}

std::vector<std::string> CatalogueData::argumentKinds(const std::string& key) const
{
    const auto& meta = m_meta.at(key);
    return meta.contains("arguments") ? meta["arguments"].get<std::vector<std::string>>() : std::vector<std::string>{};
}

bool CatalogueData::isPlural(const std::string& key) const { return m_meta.at(key).value("plural", false); }

std::optional<nlohmann::ordered_json> CatalogueData::resolve(const std::string& key, const std::string& locale) const
{
    std::string current = key;
    // The limit ends a circle of links with no text instead of looping forever. It allows the key
    // itself and up to seven links.
    for (int hops = 0; hops < 8; ++hops) {
        const auto& texts = m_texts.at(locale);
        // A null entry is a gap still to be written, so it counts as absent and the link is
        // followed.
        if (texts.contains(current) && !texts[current].is_null())
            return texts[current];
        const auto& meta = m_meta.at(current);
        if (!meta.contains("sameTextsAs"))
            return std::nullopt;
        current = meta["sameTextsAs"].get<std::string>();
    }
    return std::nullopt;
}

nlohmann::ordered_json CatalogueData::shown(const std::string& key, const std::string& locale) const
{
    if (auto own = resolve(key, locale))
        return *own;
    return resolve(key, "pt").value_or(nullptr);
}

QString toQString(const nlohmann::ordered_json& text) { return QString::fromStdString(text.get<std::string>()); }

} // namespace mesavo::test
