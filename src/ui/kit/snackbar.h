#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

namespace mesavo::ui {

// The background of a message: plain (the brand colour), orange for a missing input, green for a
// confirmation, red for a failure.
enum class SnackbarTone { plain, orange, green, red };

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
    SnackbarTone tone = SnackbarTone::plain;
    // Stays, whatever the duration, until its action is used or it is dismissed with its close button.
    bool lasting = false;

    SnackbarRequest&& withTone(SnackbarTone value) &&
    {
        tone = value;
        return std::move(*this);
    }
    SnackbarRequest&& lastingUntilDismissed() &&
    {
        lasting = true;
        return std::move(*this);
    }
};

// The window's snackbar: one at a time. show() replaces the current one; enqueue() waits until the
// current one (and those queued before) has gone. It sits as a child of the widget it is installed on and
// follows that widget's size. Screens reach it through showSnackbar() and queueSnackbar().
class SnackbarHost : public QFrame {
    Q_OBJECT
public:
    // Installs the host on the widget (once; later calls return the same host).
    static SnackbarHost* install(QWidget* root);
    // The host of the nearest ancestor (through dialogs' parents) that has one; null when there is none.
    static SnackbarHost* find(QWidget* from);

    void show(SnackbarRequest request);
    void enqueue(SnackbarRequest request);
    // Hides the current message; a queued one follows.
    void hideCurrent();
    // For a host on a modal dialog: when the dialog goes, what it still shows moves to the window behind it.
    void passOnWhenRootHides() { m_passOnWhenHidden = true; }
    int queuedCount() const { return int(m_queue.size()); }
    SnackbarTone tone() const { return m_request.tone; }
    bool isLasting() const { return m_request.lasting; }
    bool isShowing() const { return isVisible(); }
    QString message() const;
    int durationMs() const { return m_request.durationMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SnackbarHost(QWidget* root);
    void place();
    void present(SnackbarRequest request);

    QWidget* m_root;
    QLabel* m_message;
    QPushButton* m_action;
    QPushButton* m_dismiss;
    QTimer* m_timer;
    SnackbarRequest m_request;
    QList<SnackbarRequest> m_queue;
    bool m_passOnWhenHidden = false;
};

// Shows the snackbar of the window that holds the widget; does nothing when that window has no host.
void showSnackbar(QWidget* from, SnackbarRequest request);
// The same, shown after the messages already there.
void queueSnackbar(QWidget* from, SnackbarRequest request);
// The background colour of a tone.
QColor snackbarToneColor(SnackbarTone tone);

} // namespace mesavo::ui
