#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

namespace mesavo::cloud {

// Opens links ("https:", "mailto:") in an external application. The desktop binds the system's at start;
// tests record.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // False when nothing was opened (an empty link included).
    virtual QCoro::Task<bool> launch(QString url) = 0;

    // The program's launcher; one that opens nothing until start-up binds another.
    static std::shared_ptr<UrlLauncher> instance();
    static void setInstance(std::shared_ptr<UrlLauncher> launcher);
};

} // namespace mesavo::cloud
