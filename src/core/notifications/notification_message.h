#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mesavo::notifications {

// The toast templates the notification plug-in understands; this system uses only its own XML template.
enum class TemplateType { plugin };
QString toStorage(TemplateType type);

// A button of the toast: its label and what its activation hands back.
struct NotificationAction {
    QString label;
    QString arguments;
    bool operator==(const NotificationAction&) const = default;
};

struct NotificationAudio {
    bool silent = true;
    bool loop = false;
};

// One toast request.
struct NotificationMessage {
    QString tag;   // identity within the group: a later toast with the same tag and group replaces it
    TemplateType templateType = TemplateType::plugin;
    QString title;
    QString body;
    std::optional<QString> image;
    std::optional<QString> largeImage;
    std::optional<QString> heroImage;
    std::optional<QString> attribution;
    std::optional<QString> launch;
    std::optional<QString> group;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object(); // handed back on activation
    NotificationAudio audio;
    QList<NotificationAction> actions; // written into the document only when there are any

    // The members in the plug-in's order; absent texts as null.
    nlohmann::ordered_json toPayloadMap() const;
};

// Replaces & < > " and ' by their entities, code point by code point; everything else is copied.
QString escapeXml(const QString& text);

// The toast document: ten lines, two levels of two-space indentation, title and body escaped, always silent
// (the application plays its own alert sound); an actions block before the audio line when it has buttons.
QString buildPluginTemplateXml(const NotificationMessage& message);

} // namespace mesavo::notifications
