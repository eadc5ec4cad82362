#pragma once

#include "backup/backup_service.h"
#include "models/diagnostics.h"
#include "models/local_date_time.h"
#include "printing/print_facade.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace mesavo::ui {

struct DesktopScope;

// What the diagnostics screen reaches; empty members take the program's.
struct DiagnosticsScreenDeps {
    // One run of the checks; default: the state's diagnostics manager.
    std::function<QCoro::Task<QList<DiagnosticResult>>()> runChecks;
    // Where the test page prints; default: the shell's printing, else the program's.
    std::function<PrintDependencies()> printing;
    // The cloud drive's look-up (whether it holds a backup, whether it is configured at all); default: the
    // program's backup service.
    std::function<QCoro::Task<backup::RemoteBackupState>()> remoteBackup;
};

// The store's health checks as a checklist: counters, the results that need attention (worst first), then
// the optional and informational ones, each with its action and its settings section.
class DiagnosticsScreen : public QWidget {
    Q_OBJECT
public:
    DiagnosticsScreen(const DesktopScope& scope, DiagnosticsScreenDeps deps = {}, QWidget* parent = nullptr);

    // Pushes the screen as a page over from, its refresh in the page's bar; completes when it closes.
    static QCoro::Task<> open(QWidget* from, const DesktopScope& scope, DiagnosticsScreenDeps deps = {});

    void runChecks();
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const QList<DiagnosticResult>& results() const { return m_results; }
    int runsStarted() const { return m_runsStarted; }
    QToolButton* refreshButton() const { return m_refresh; }

private:
    QCoro::Task<> awaitRun(quint64 run);
    QCoro::Task<> handleAction(DiagnosticResult result);
    void openConfigSection(const DiagnosticResult& result);
    void render();
    QWidget* buildList();
    QWidget* buildSummary(QWidget* parent);
    QWidget* buildSectionTitle(const QString& title, int count, const QString& name, QWidget* parent);
    QWidget* buildResultCard(const DiagnosticResult& result, QWidget* parent);
    QWidget* buildErrorView();

    const DesktopScope& m_scope;
    DiagnosticsScreenDeps m_deps;
    bool m_loading = true;
    bool m_failed = false;
    std::optional<LocalDateTime> m_lastRun;
    QList<DiagnosticResult> m_results;
    quint64 m_runCounter = 0;
    int m_runsStarted = 0;
    QToolButton* m_refresh = nullptr;
    QWidget* m_toolbar = nullptr;
    QVBoxLayout* m_root = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace mesavo::ui
