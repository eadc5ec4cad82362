#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace mesavo::toast {

// A toast document read into what a desktop notification carries.
struct ToastContent {
    struct Action {
        QString label;     // the action's "content"
        QString arguments; // handed back on activation
    };
    QString summary;            // the first text line
    QString body;               // the further text lines, one per line
    QList<Action> actions;
    QString launch;             // the root's "launch": the arguments of a click on the toast itself
    std::optional<QString> imagePath; // a local picture (file URL or absolute path)
    bool silent = false;
    bool urgent = false;        // alarm-like scenarios
    bool longDuration = false;
};

// Parses the toast XML. On failure returns nothing and sets error to the parser's message.
std::optional<ToastContent> parseToastDocument(const QString& xml, QString* error);

} // namespace mesavo::toast
