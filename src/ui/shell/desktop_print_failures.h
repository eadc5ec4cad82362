#pragma once

#include "printing/print_facade.h"
#include "shell/desktop_scope.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

namespace mesavo::ui {

// Tells the operator about print jobs that the queue took but the printer never printed: the failure's
// message in the window's snackbar, with a reprint of the receipt or the production ticket, and a desktop
// notification while the window is hidden or in the background. Failures that arrive while the notice is
// still shown join it. The reprint is the operator's choice: the job itself still waits in its queue.
class DesktopPrintFailures : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoticeMs = 20000;

    DesktopPrintFailures(const DesktopScope& scope, QWidget* window);

    // What the shown notice lists (empty once it has closed).
    QList<PrintJobFailure> shown() const;
    void show(const PrintJobFailure& failure);
    // Prints the listed failures' receipts and tickets again.
    QCoro::Task<> reprint(QList<PrintJobFailure> failures);

private:
    bool inBackground() const;
    void notifyDesktop(const PrintJobFailure& failure);
    PrintDependencies dependencies() const;

    const DesktopScope& m_scope;
    QPointer<QWidget> m_window;
    std::shared_ptr<PrintJobFollower> m_follower;
    QList<PrintJobFailure> m_shown;
    QString m_shownText;
};

} // namespace mesavo::ui
