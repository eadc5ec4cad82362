#pragma once

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_index.h"
#include "l10n/app_localizations_lookup.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace mesavo::test {

// The catalogue's Portuguese fixed texts that read otherwise in the chosen language: any of them on a screen
// in that language was left untranslated. Short ones (under five letters) would match inside other words.
inline QStringList portugueseTextsOtherThan(const AppLocalizations& chosen)
{
    const auto pt = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt_BR")));
    const auto ptPt = lookupAppLocalizations(AppLocale::fromName(QStringLiteral("pt")));
    QStringList words;
    for (const auto& entry : l10n::messageIndex()) {
        if (entry.argumentCount != 0)
            continue;
        const QString mine = entry.text(chosen, {});
        for (const auto* catalogue : {pt.get(), ptPt.get()}) {
            const QString theirs = entry.text(*catalogue, {}).trimmed();
            if (theirs.size() >= 5 && theirs.compare(mine.trimmed(), Qt::CaseInsensitive) != 0 && !words.contains(theirs))
                words.append(theirs);
        }
    }
    return words;
}

// Every text the widget and its visible children show: labels, buttons, tooltips.
inline QStringList shownTexts(const QWidget& root)
{
    QStringList texts;
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts.append(text);
    };
    QList<const QWidget*> widgets{&root};
    for (const QWidget* w : root.findChildren<QWidget*>())
        widgets.append(w);
    for (const QWidget* w : widgets) {
        if (!w->isVisibleTo(&root) && w != &root)
            continue;
        add(w->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(label->text());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text());
    }
    return texts;
}

// The texts of the screen holding a word of the list as a whole word, each with the word found.
inline QStringList foreignTextsOn(const QWidget& root, const QStringList& words)
{
    QStringList found;
    const QStringList texts = shownTexts(root);
    for (const QString& word : words) {
        const QRegularExpression whole(QStringLiteral("(^|[^\\w])") + QRegularExpression::escape(word) + QStringLiteral("($|[^\\w])"),
                                       QRegularExpression::UseUnicodePropertiesOption);
        for (const QString& text : texts)
            if (whole.match(text).hasMatch())
                found.append(text + QStringLiteral("  [") + word + QStringLiteral("]"));
    }
    return found;
}

} // namespace mesavo::test
