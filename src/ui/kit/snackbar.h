#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace mesavo::ui {

// One transient message, shown at the bottom of the window it belongs to.
struct SnackbarRequest {
    SnackbarRequest() = default;
    SnackbarRequest(QString text, std::optional<QString> action = std::nullopt, std::function<void()> onPress = {},
                    int duration = 4000, bool isFloating = true)
        : message(std::move(text)), actionLabel(std::move(action)), onAction(std::move(onPress)), durationMs(duration),
          floating(isFloating)
    {
    }

    QString message;
    std::optional<QString> actionLabel;
    std::function<void()> onAction; // run after the snackbar has closed
    int durationMs = 4000;
    bool floating = true; // lifted off the bottom edge with a margin, instead of a full-width band
};

// The window's snackbar: one at a time, a new one replaces the current one. It sits as a child of the
// widget it is installed on and follows that widget's size. Screens reach it through showSnackbar().
class SnackbarHost : public QFrame {
    Q_OBJECT
public:
    // Installs the host on the widget (once; later calls return the same host).
    static SnackbarHost* install(QWidget* root);
    // The host of the nearest ancestor (through dialogs' parents) that has one; null when there is none.
    static SnackbarHost* find(QWidget* from);

    void show(SnackbarRequest request);
    void hideCurrent();
    bool isShowing() const { return isVisible(); }
    QString message() const;
    int durationMs() const { return m_request.durationMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackbarHost(QWidget* root);
    void place();

    QWidget* m_root;
    QLabel* m_message;
    QPushButton* m_action;
    QTimer* m_timer;
    SnackbarRequest m_request;
};

// Shows the snackbar of the window that holds the widget; does nothing when that window has no host.
void showSnackbar(QWidget* from, SnackbarRequest request);

} // namespace mesavo::ui
