#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace mesavo::engine {

// Loads the application library and calls its entry. Returns false, with a reason, when it cannot.
bool loadApplication(const QString& libraryPath, QWidget* content, const QStringList& arguments, QString* error);

} // namespace mesavo::engine
