/*
 * Reads toast XML in one streaming pass and keeps what a desktop notification can carry. Two flags
 * tell whether the reader is inside a binding or an actions element, and text, images and actions
 * count only there. Text lines are collected first and split into summary and body once the whole
 * document has parsed.
 */
#include "toast_plugin/toast_document.h"

#include <QXmlStreamReader>

namespace mesavo::toast {

namespace {

// Looks only at how the source begins, not at whether the file exists: "/a.png" passes and "a.png"
// does not.
bool isLocalPicture(const QString& source)
{
    return source.startsWith(QLatin1String("file://")) || source.startsWith(u'/');
}

} // namespace

std::optional<ToastContent> parseToastDocument(const QString& xml, QString* error)
{
    QXmlStreamReader reader(xml);
    ToastContent content;
    QStringList texts;
    QString attribution;
    bool sawRoot = false;
    int depth = 0;
    bool inBinding = false;
    bool inActions = false;

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = reader.name();
            const auto attributes = reader.attributes();
            if (depth == 1) {
                sawRoot = true;
                if (name != QLatin1String("toast")) {
                    if (error)
                        *error = QStringLiteral("The document is not a toast: its root element is <%1>.").arg(name);
                    return std::nullopt;
                }
                content.launch = attributes.value(QLatin1String("launch")).toString();
                const auto scenario = attributes.value(QLatin1String("scenario"));
                content.urgent = scenario == QLatin1String("alarm") || scenario == QLatin1String("incomingCall")
                    || scenario == QLatin1String("urgent");
                content.longDuration = attributes.value(QLatin1String("duration")) == QLatin1String("long");
            } else if (name == QLatin1String("binding")) {
                inBinding = true;
            } else if (name == QLatin1String("actions")) {
                inActions = true;
            } else if (inBinding && name == QLatin1String("text")) {
                const bool isAttribution = attributes.value(QLatin1String("placement")) == QLatin1String("attribution");
                // Text inside nested elements is folded in; the reader's default would treat such
                // an element as an error.
                const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth; // readElementText consumed the end element
                if (isAttribution)
                    attribution = text;
                else
                    texts.append(text);
            } else if (inBinding && name == QLatin1String("image")) {
                const QString source = attributes.value(QLatin1String("src")).toString();
                // The first local picture wins, and images from elsewhere are passed over without
                // ending the search.
                if (!content.imagePath && isLocalPicture(source))
                    content.imagePath = source;
            } else if (inActions && name == QLatin1String("action")) {
                content.actions.append({attributes.value(QLatin1String("content")).toString(),
                                        attributes.value(QLatin1String("arguments")).toString()});
            } else if (name == QLatin1String("audio")) {
                // Without the attribute the sound stays on, and a later audio element overrides an
                // earlier one.
                content.silent = attributes.value(QLatin1String("silent")) == QLatin1String("true");
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (reader.name() == QLatin1String("binding"))
                inBinding = false;
            else if (reader.name() == QLatin1String("actions"))
                inActions = false;
        }
    }
    // The loop also ends on a parse error, so reaching this point does not yet mean success.
    if (reader.hasError() || !sawRoot) {
        if (error)
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("The document has no root element.");
        return std::nullopt;
    }
    // Lines A, B and C with attribution D give summary A and a body of B, C and D. With an
    // attribution alone, the summary stays empty and the body is D.
    if (!texts.isEmpty())
        content.summary = texts.takeFirst();
    if (!attribution.isEmpty())
        texts.append(attribution);
    content.body = texts.join(u'\n');
    return content;
}

} // namespace mesavo::toast
