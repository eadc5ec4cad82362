#include "shell/desktop_workspace_controller.h"

#include <QMetaObject>

namespace mesavo::ui {

QString toString(DesktopWorkspaceCommandType type)
{
    static const char* const names[] = {"createOrder", "searchOrders", "searchCatalog", "printSelectedOrder", "refresh", "closeDetail"};
    return QStringLiteral("DesktopWorkspaceCommandType.") + QLatin1String(names[static_cast<int>(type)]);
}

void DesktopWorkspaceController::dispatch(DesktopWorkspaceCommand command)
{
    if (m_disposed)
        return;
    // Queued, so a page learns of the command after the sender has finished (the destination switch
    // included); a command queued before dispose() is still dropped.
    QMetaObject::invokeMethod(this, [this, command = std::move(command)] {
        if (!m_disposed)
            Q_EMIT commandReceived(command);
    }, Qt::QueuedConnection);
}

void DesktopWorkspaceController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    Q_EMIT closed();
}

} // namespace mesavo::ui
