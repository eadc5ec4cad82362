#pragma once

#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

class IconLabel;

// The full-window screen shown for three seconds while the program switches runtime mode. When the time
// is up it emits finished(), and its owner rebuilds the screens from the runtime-mode gate. A screen that
// is destroyed before then emits nothing.
class ModeTransitionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandOverMs = 3000;
    static constexpr int kDotsMs = 500;

    // modeLabel: the catalogue's waiter label (uiGarcom) or server label (server).
    ModeTransitionScreen(const AppLocalizations& l10n, const QString& modeLabel, QWidget* parent = nullptr);

    int dotCount() const { return m_dots; }
    bool showsWaiterIcon() const { return m_waiter; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshModeText();

    QString m_modeText;
    bool m_waiter;
    int m_dots = 0;
    QLabel* m_modeLabel;
    QWidget* m_iconCircle;
    QTimer* m_dotsTimer;
    QVariantAnimation* m_fade;
    QVariantAnimation* m_grow;
};

} // namespace mesavo::ui
