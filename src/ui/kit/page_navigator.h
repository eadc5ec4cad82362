#pragma once

#include "state/signal_wait.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <coroutine>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace mesavo::ui {

// Full pages pushed over a work area: each under a title bar with a back button; Esc or the back button
// closes the top page and shows the one beneath. The navigator covers the nearest ancestor marked as a work
// area (the shell marks its pages' area), else the window of the widget that pushes.
class PageNavigator : public QWidget {
    Q_OBJECT
public:
    // Marks a widget as the area pages cover.
    static void markWorkArea(QWidget* area);
    // The navigator of the area that holds the widget, made on first use.
    static PageNavigator* of(QWidget* from);
    // The navigator already made for the area that holds the widget; null when none.
    static PageNavigator* find(QWidget* from);

    // Takes ownership of content; returns the page (deleted when it closes).
    QWidget* push(const QString& title, QWidget* content);
    // Closes the top page.
    void pop();
    int depth() const;
    QWidget* topPage() const;

Q_SIGNALS:
    void depthChanged(int depth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit PageNavigator(QWidget* area);
    void fit();

    QWidget* m_area;
    QStackedWidget* m_stack;
};

// Waits, without a nested event loop, until the page is closed (or its window goes away).
struct PageClosed {
    QPointer<QWidget> page;
    bool await_ready() const { return !page; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Resumed once the page is gone, not inside its destruction.
        QObject::connect(page.data(), &QObject::destroyed, [handle] { resumeOnLaterTurn(handle); });
    }
    void await_resume() const {}
};

// Pushes content under the title over the work area that holds from; completes when the page closes.
QCoro::Task<> pushPage(QWidget* from, QString title, QWidget* content);

} // namespace mesavo::ui
