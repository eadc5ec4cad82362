/*
 * Turns a toast request into the two forms it is delivered in: a JSON map of its fields and an XML
 * toast document. Text from the request is escaped on its way into the XML, while the map carries
 * it unchanged.
 */
#include "notifications/notification_message.h"

#include <QStringBuilder>

namespace mesavo::notifications {

namespace {

nlohmann::ordered_json textOrNull(const std::optional<QString>& text)
{
    // Absent becomes null, whereas a present but empty text stays an empty string.
    if (!text)
        return nullptr;
    return text->toStdString();
}

} // namespace

QString toStorage(TemplateType type)
{
    switch (type) {
    case TemplateType::plugin:
        break;
    }
    return QStringLiteral("plugin");
}

nlohmann::ordered_json NotificationMessage::toPayloadMap() const
{
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the output.
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["title"] = title.toStdString();
    map["body"] = body.toStdString();
    map["tag"] = tag.toStdString();
    map["image"] = textOrNull(image);
    map["largeImage"] = textOrNull(largeImage);
    map["heroImage"] = textOrNull(heroImage);
    map["attribution"] = textOrNull(attribution);
    map["group"] = textOrNull(group);
    map["launch"] = textOrNull(launch);
    map["templateType"] = toStorage(templateType).toStdString();
    // A payload that is not an object, such as null or a list, is replaced by an empty object.
    map["payload"] = payload.is_object() ? payload : nlohmann::ordered_json::object();
    return map;
}

QString escapeXml(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // A single pass, so the ampersand of an inserted entity is not escaped again. Text that is
    // already escaped would be: &lt; turns into &amp;lt;. Escape once, at the point of insertion.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        // Both halves of a surrogate pair land here in order, so characters such as emoji survive.
        default: out += c; break;
        }
    }
    return out;
}

namespace {

QString notificationActionsXml(const QList<NotificationAction>& actions)
{
    // Without buttons the result is empty and the document gets no actions block at all.
    if (actions.isEmpty())
        return {};
    QString xml = QStringLiteral("  <actions>\n");
    // Label and arguments sit inside double-quoted attributes, so an unescaped quote would end the
    // attribute early.
    for (const NotificationAction& action : actions)
        xml += QStringLiteral("    <action content=\"") % escapeXml(action.label) % QStringLiteral("\" arguments=\"")
            % escapeXml(action.arguments) % QStringLiteral("\" activationType=\"foreground\"/>\n");
    return xml + QStringLiteral("  </actions>\n");
}

} // namespace

QString buildPluginTemplateXml(const NotificationMessage& message)
{
    // Title, body and actions are the only parts taken from the message; the audio line is fixed.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<toast activationType=\"foreground\">\n"
                          "  <visual>\n"
                          "    <binding template=\"ToastGeneric\">\n"
                          "      <text>")
        % escapeXml(message.title) % QStringLiteral("</text>\n      <text>") % escapeXml(message.body)
        % QStringLiteral("</text>\n"
                         "    </binding>\n"
                         "  </visual>\n")
        % notificationActionsXml(message.actions)
        % QStringLiteral("  <audio silent=\"true\"/>\n"
                         "</toast>\n");
}

} // namespace mesavo::notifications
