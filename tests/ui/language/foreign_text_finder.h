#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <string>

namespace mesavo::ui::test {

// Finds, in the texts a screen shows in one interface language, the words and phrases of another, from the
// catalogue itself. For English, Spanish and French: the Portuguese texts of every key whose text differs
// in the chosen language, as phrases, and every Portuguese word (also written without its accents, as the
// literal texts were) that no text of the chosen language holds. For Portuguese: the English words that no
// Portuguese text holds, and Portuguese words written without their accents. A word of the chosen
// language's own catalogue, day and month names and the languages' native names are never foreign, so
// "Total", "Delivery" or "Pix" are not found.
class ForeignTextFinder {
public:
    // en, es, fr or pt (pt looks at the pt and pt_BR texts alike).
    explicit ForeignTextFinder(const QString& language);

    // The foreign words and phrases of one text, as they stand in it; empty when it has none.
    QStringList find(const QString& text) const;

    // Texts of fixtures are checked with it too, so the store's own data cannot be what is found.
    bool isForeignWord(const QString& word) const;

    // Lowercase words (letters, inner hyphens), for the finder and its tests.
    static QStringList words(const QString& text);
    static QString withoutAccents(const QString& word);

private:
    void addForeignText(const QString& text, const QSet<QString>& ownPhrases);

    QSet<QString> m_ownWords;
    QSet<QString> m_ownFolded;
    QSet<QString> m_foreignWords;
    QSet<QString> m_foreignPhrases; // words joined by one space
    int m_longestPhrase = 1;
};

// What a walk found, place by place: each shown text ("text   [where]") and the foreign words in it.
class ForeignTextLog {
public:
    // Keeps the text when the finder found words of another language in what it says (`checked`, the text
    // itself unless the walk took the store's own names out of it first).
    void check(const ForeignTextFinder& finder, const QString& place, const QString& text, const QString& where,
               const QString& checked);
    void check(const ForeignTextFinder& finder, const QString& place, const QString& text, const QString& where)
    {
        check(finder, place, text, where, text);
    }

    bool clean() const { return m_offences.empty(); }
    // One line per text found: place, text and what was found in it.
    std::string report() const;

private:
    std::map<QString, std::map<QString, QString>> m_offences; // place -> text [where] -> what was found
};

} // namespace mesavo::ui::test
