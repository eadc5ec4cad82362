/*
 * Wraps the program's version text and build number in a loader whose coroutine finishes without
 * waiting on anything.
 */
#include "settings/app_version_info.h"

#include "app_info/app_version.h"

namespace mesavo::settings {

AppVersionLoader buildVersionLoader()
{
    return []() -> QCoro::Task<std::optional<AppVersionInfo>> {
        co_return AppVersionInfo{QString::fromLatin1(app_info::kVersionText), QString::fromLatin1(app_info::kBuildNumber)};
    };
}

} // namespace mesavo::settings
