/*
 * Holds the process-wide launcher behind a mutex, with a default whose launch() answers false
 * until setInstance() supplies another.
 */
#include "cloud/url_launcher.h"

#include <mutex>

namespace mesavo::cloud {

namespace {

class NullUrlLauncher : public UrlLauncher {
public:
    QCoro::Task<bool> launch(QString) override { co_return false; }
};

std::mutex g_launcherMutex;
std::shared_ptr<UrlLauncher> g_launcher;

} // namespace

std::shared_ptr<UrlLauncher> UrlLauncher::instance()
{
    std::lock_guard lock(g_launcherMutex);
    // Also reached after setInstance(nullptr), which thus brings back the launcher that answers
    // false.
    if (!g_launcher)
        g_launcher = std::make_shared<NullUrlLauncher>();
    return g_launcher;
}

void UrlLauncher::setInstance(std::shared_ptr<UrlLauncher> launcher)
{
    std::lock_guard lock(g_launcherMutex);
    g_launcher = std::move(launcher);
}

} // namespace mesavo::cloud
