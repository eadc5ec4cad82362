#pragma once

#include "shell/desktop_scope.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace mesavo::ui {

// Tells the operator that changes made in memory could not be saved: the catalogue's text in the window's
// snackbar, in red. Failures while that notice is still shown join it instead of showing it again, so a
// burst of failed saves (a full disk under a busy service) is one notice.
class DesktopSaveFailures : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 10000;

    DesktopSaveFailures(const DesktopScope& scope, QWidget* window);

    // How many times the notice was put up.
    int noticesShown() const { return m_shown; }

private:
    void show();
    bool showing() const;

    const DesktopScope& m_scope;
    QPointer<QWidget> m_window;
    int m_shown = 0;
};

} // namespace mesavo::ui
