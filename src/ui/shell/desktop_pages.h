#pragma once

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mesavo::ui {

struct DesktopScope;
class DesktopWorkspaceController;

// What the shell hands to the work area of each destination.
struct DesktopPageContext {
    const DesktopScope& scope;
    DesktopWorkspaceController& workspace;
    QString storeName; // as the shell started; desktopStoreName reads the current one
    QString installId;
    std::function<void(int)> selectDestination;
    // Leaves the signed-in session: the LAN host stopped first, then the gate's own exit.
    std::function<QCoro::Task<>()> exitSession;
};

// Builds the work area of one destination. A destination whose screen is not in this version gets an
// honest placeholder; the issue that builds the screen replaces its case here and nothing else.
QWidget* buildDesktopPage(int index, const DesktopPageContext& context, QWidget* parent);

} // namespace mesavo::ui
