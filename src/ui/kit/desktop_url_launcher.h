#pragma once

#include "cloud/url_launcher.h"

#include <QUrl>
#include <optional>

namespace mesavo::ui {

// Opens links with the program the desktop has for them (the browser, the mail program).
class DesktopUrlLauncher : public cloud::UrlLauncher {
public:
    QCoro::Task<bool> launch(QString url) override;

    // The link as it would be handed to the desktop; none for an empty or malformed one.
    static std::optional<QUrl> linkOf(const QString& url);
};

} // namespace mesavo::ui
