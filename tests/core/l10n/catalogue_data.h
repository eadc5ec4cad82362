#pragma once

#include <QString>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace mesavo::test {

// The catalogue's data files as the generator reads them, for checking the generated classes against them.
class CatalogueData {
public:
    static const CatalogueData& instance();

    const nlohmann::ordered_json& meta() const { return m_meta; }
    std::vector<std::string> keys() const;
    std::vector<std::string> argumentKinds(const std::string& key) const;
    bool isPlural(const std::string& key) const;

    // The locale's own text, else that of the key it shares its texts with; none when not written yet.
    std::optional<nlohmann::ordered_json> resolve(const std::string& key, const std::string& locale) const;
    // What the locale's class shows: pt_BR inherits pt, en/es/fr fall back to pt.
    nlohmann::ordered_json shown(const std::string& key, const std::string& locale) const;

private:
    CatalogueData();
    nlohmann::ordered_json m_meta;
    std::map<std::string, nlohmann::ordered_json> m_texts;
};

QString toQString(const nlohmann::ordered_json& text);

} // namespace mesavo::test
