/*
 * Finds text on a screen that belongs to another language than the one selected. The constructor
 * reads the catalogue and builds sets of own words, foreign words and foreign phrases; find() then
 * cuts a text into words the same way and looks them up, longest phrase first. The own sets must
 * be filled before the foreign texts are added, because a word known to both languages is no
 * evidence. The log collects the findings by place and turns them into one report.
 */
#include "foreign_text_finder.h"

#include "core/l10n/catalogue_data.h"

#include <QLocale>
#include <QRegularExpression>

namespace mesavo::ui::test {
namespace {

using mesavo::test::CatalogueData;

// The pieces of a catalogue text between its placeholders and line breaks, plural forms each on their own.
QStringList segmentsOf(const nlohmann::ordered_json& text)
{
    // Only a plain string or the "lead", "one" and "other" strings of an object are read; any
    // other shape gives no segments.
    QStringList parts;
    if (text.is_string()) {
        parts.append(mesavo::test::toQString(text));
    } else if (text.is_object()) {
        for (const char* form : {"lead", "one", "other"})
            if (text.contains(form) && text[form].is_string())
                parts.append(mesavo::test::toQString(text[form]));
    }
    // Placeholders become cuts, since their values are not known here: "Mesa {0}\nAberta" gives
    // "Mesa " and "Aberta".
    static const QRegularExpression split(QStringLiteral("\\{\\d+\\}|\\n"));
    QStringList out;
    for (const QString& part : parts)
        for (const QString& piece : part.split(split, Qt::SkipEmptyParts))
            out.append(piece);
    return out;
}

bool hasNonAscii(const QString& word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() > 0x7F; });
}

// Words of one letter carry too little to tell languages apart, unless they are accented ("é", "à").
bool telling(const QString& word)
{
    return word.size() >= 2 || hasNonAscii(word);
}

} // namespace

// Gives the lower-case words of a text in order. A hyphen stays only between a word and a
// following letter, so "bem-vindo" is one word, while "mesa-7" gives "mesa" and the 7 is dropped
// as a code.
QStringList ForeignTextFinder::words(const QString& text)
{
    QStringList out;
    QString current;
    // Letters run together with digits or underscores ("53da23", "desktop_7") are an id or a code, no word.
    bool code = false;
    const auto flush = [&] {
        while (current.endsWith(QLatin1Char('-')))
            current.chop(1);
        if (!current.isEmpty() && !code)
            out.append(current.toLower());
        current.clear();
        code = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isLetter() || c.isMark())
            current.append(c);
        else if (c == QLatin1Char('-') && !current.isEmpty() && i + 1 < text.size() && text.at(i + 1).isLetter())
            current.append(c);
        else if (c.isDigit() || c == QLatin1Char('_'))
            code = true;
        else
            flush();
    }
    // The last word has no separator after it to end it.
    flush();
    return out;
}

QString ForeignTextFinder::withoutAccents(const QString& word)
{
    // Form D splits an accented letter into its base letter and combining marks, so dropping the
    // marks turns "cardápio" into "cardapio".
    QString out;
    for (QChar c : word.normalized(QString::NormalizationForm_D))
        if (!c.isMark())
            out.append(c);
    return out;
}

ForeignTextFinder::ForeignTextFinder(const QString& language)
{
    const auto& data = CatalogueData::instance();
    const bool portuguese = language == QLatin1String("pt");
    const std::vector<std::string> own = portuguese ? std::vector<std::string>{"pt", "pt_BR"}
                                                    : std::vector<std::string>{language.toStdString()};
    // Portuguese is checked against English, and every other language against Portuguese. Both
    // Portuguese locales always stand on the same side.
    const std::vector<std::string> foreign = portuguese ? std::vector<std::string>{"en"}
                                                        : std::vector<std::string>{"pt", "pt_BR"};

    QSet<QString> ownPhrases;
    for (const std::string& key : data.keys())
        for (const std::string& locale : own)
            for (const QString& segment : segmentsOf(data.shown(key, locale))) {
                const QStringList ws = words(segment);
                for (const QString& w : ws) {
                    m_ownWords.insert(w);
                    m_ownFolded.insert(withoutAccents(w));
                }
                // Stores every run of two or more neighbouring words: "a b c" gives "a b", "a b c"
                // and "b c". A foreign phrase that also occurs inside an own text can thus be
                // ruled out.
                for (qsizetype from = 0; from < ws.size(); ++from)
                    for (qsizetype n = 2; from + n <= ws.size(); ++n)
                        ownPhrases.insert(ws.mid(from, n).join(QLatin1Char(' ')));
            }
    // Dates and the languages' own names read the same on every screen.
    const QLocale locale(language);
    for (int i = 1; i <= 12; ++i)
        for (auto format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat}) {
            for (const QString& w : words(locale.monthName(i, format) + u' ' + locale.standaloneMonthName(i, format)))
                m_ownWords.insert(w);
            // Weekdays share the month loop but number only 1 to 7.
            if (i <= 7)
                for (const QString& w : words(locale.dayName(i, format) + u' ' + locale.standaloneDayName(i, format)))
                    m_ownWords.insert(w);
        }
    for (const QString& w : words(QStringLiteral("English Español Français Português Brasil Portugal")))
        m_ownWords.insert(w);

    for (const std::string& key : data.keys())
        for (const std::string& locale : foreign) {
            const auto text = data.shown(key, locale);
            // A foreign text equal to an own text under the same key cannot tell the languages
            // apart.
            const bool same = std::any_of(own.begin(), own.end(), [&](const std::string& o) { return data.shown(key, o) == text; });
            if (same)
                continue;
            for (const QString& segment : segmentsOf(text))
                addForeignText(segment, ownPhrases);
        }
    if (portuguese) {
        // Portuguese written without its accents, as the literal texts were: "Cardapio", "Sessao".
        for (const QString& w : std::as_const(m_ownWords)) {
            // A bare form that is itself an own word is left out, as it may be correct as written.
            // m_ownFolded must not be asked here: it holds the bare form of every catalogue word
            // and would reject them all.
            const QString bare = withoutAccents(w);
            if (bare != w && telling(bare) && !m_ownWords.contains(bare))
                m_foreignWords.insert(bare);
        }
    }
}

// Relies on m_ownWords, m_ownFolded and ownPhrases being complete; an own word added later would
// not remove an entry made here.
void ForeignTextFinder::addForeignText(const QString& text, const QSet<QString>& ownPhrases)
{
    const QStringList ws = words(text);
    for (const QString& w : ws) {
        if (!telling(w) || m_ownWords.contains(w))
            continue;
        m_foreignWords.insert(w);
        const QString bare = withoutAccents(w);
        // Also catches foreign words typed without accents, unless the bare form matches an own
        // word, with or without its accents.
        if (bare != w && telling(bare) && !m_ownWords.contains(bare) && !m_ownFolded.contains(bare))
            m_foreignWords.insert(bare);
    }
    // The whole segment is kept even if each of its words is also an own word, since the
    // combination can still be foreign. Its length raises the limit that find() starts from.
    if (ws.size() >= 2) {
        const QString phrase = ws.join(QLatin1Char(' '));
        if (!ownPhrases.contains(phrase)) {
            m_foreignPhrases.insert(phrase);
            m_longestPhrase = std::max<int>(m_longestPhrase, int(ws.size()));
        }
    }
}

bool ForeignTextFinder::isForeignWord(const QString& word) const
{
    // The set holds lower-case words only.
    return m_foreignWords.contains(word.toLower());
}

QStringList ForeignTextFinder::find(const QString& text) const
{
    const QStringList ws = words(text);
    QStringList found;
    for (qsizetype from = 0; from < ws.size(); ++from) {
        // The longest foreign phrase from here, else the word alone.
        qsizetype matched = 0;
        // With a longest phrase of 3 words and 5 left, it tries 3, then 2. Starting with the
        // longest reports a whole phrase instead of a part of it.
        for (qsizetype n = std::min<qsizetype>(m_longestPhrase, ws.size() - from); n >= 2 && !matched; --n)
            if (m_foreignPhrases.contains(ws.mid(from, n).join(QLatin1Char(' '))))
                matched = n;
        if (!matched && m_foreignWords.contains(ws.at(from)))
            matched = 1;
        if (matched) {
            found.append(ws.mid(from, matched).join(QLatin1Char(' ')));
            // The loop adds the last step itself: a match of 2 words at 0 moves on to 2, so
            // findings never overlap.
            from += matched - 1;
        }
    }
    return found;
}

// Searches only the checked text; text and where merely label the finding. The same label at the
// same place overwrites its entry, so a text met repeatedly is reported once.
void ForeignTextLog::check(const ForeignTextFinder& finder, const QString& place, const QString& text,
                           const QString& where, const QString& checked)
{
    const QStringList found = finder.find(checked);
    if (!found.isEmpty())
        m_offences[place][text + QStringLiteral("   [") + where + u']'] = found.join(QStringLiteral(", "));
}

// Empty when nothing was found; otherwise each finding starts on a new line.
std::string ForeignTextLog::report() const
{
    std::string out;
    for (const auto& [place, texts] : m_offences)
        for (const auto& [text, found] : texts)
            out += "\n  " + place.toStdString() + ": \"" + text.toStdString() + "\"  <- " + found.toStdString();
    return out;
}

} // namespace mesavo::ui::test
