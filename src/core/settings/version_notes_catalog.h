#pragma once

// The release notes built into the program: the recent versions, newest first, each with its date, title,
// summary, optional badge and highlights. Older entries take their texts from the message catalogue, newer
// ones carry their own in four languages.

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::settings {

enum class VersionNoteHighlightCategory { produtividade, pedidos, cardapio, estoque, caixa, impressao, relatorios, suporte };

// "VersionNoteHighlightCategory.pedidos"
QString toText(VersionNoteHighlightCategory category);

struct VersionNoteHighlight {
    VersionNoteHighlightCategory category = VersionNoteHighlightCategory::produtividade;
    QString title;
    QString description;
};

struct VersionNote {
    QString version; // exactly as the program reports it, e.g. "1.7.19"
    QDate date;
    QString title;
    QString summary;
    QList<VersionNoteHighlight> highlights;
    std::optional<QString> badge;
};

class VersionNotesCatalog {
public:
    // The entry whose version equals the text exactly, or none.
    std::optional<VersionNote> findByVersion(const QString& version, const AppLocalizations& l10n) const;
    // Every other entry, newest first; all of them for a version the catalogue lacks.
    QList<VersionNote> historyExcluding(const QString& version, const AppLocalizations& l10n) const;
    QList<VersionNote> notes(const AppLocalizations& l10n) const;

    // The text for the catalogue's language: English, Spanish or French by the locale name's language, the
    // Portuguese text for anything else.
    static QString pick(const AppLocalizations& l10n, const QString& en, const QString& es, const QString& fr, const QString& pt);
    static QString pick(const QString& localeName, const QString& en, const QString& es, const QString& fr, const QString& pt);
};

} // namespace mesavo::settings
