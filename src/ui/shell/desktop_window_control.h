#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace mesavo {
class AppLocalizations;
}

namespace mesavo::ui {

// The main window as the shell drives it. While a screen rules on closes (the server shell, which may keep
// the program running in the tray), close requests are held back: they arrive as closeRequested() and the
// window stays until destroy(). On every other screen (loading, start-up error, first-run setup, waiter
// mode) a close closes the window. Virtual so tests can record what the shell asked for.
class DesktopWindowControl : public QObject {
    Q_OBJECT
public:
    explicit DesktopWindowControl(QWidget* window, QObject* parent = nullptr);
    ~DesktopWindowControl() override;

    QWidget* window() const { return m_window; }
    virtual bool isVisible() const;
    // Whether the desktop shows tray icons, so that a hidden window can be brought back.
    virtual bool hasSystemTray() const;
    virtual void showAndFocus();
    virtual void hideToTray();
    virtual void minimize();
    // Lets the next close through and closes the window, which ends the program.
    virtual void destroy();
    // The object that answers closeRequested() while it lives; closes go straight through once it is gone.
    void setCloseRuler(QObject* ruler) { m_closeRuler = ruler; }
    bool closesHeld() const { return m_closeRuler != nullptr; }

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QObject> m_closeRuler;
    bool m_letClose = false;
};

// The tray icon and its menu. The menu always exists (its actions are how the shell is driven); the icon
// is shown only where the desktop has a tray. A panel often starts after the program: until the tray
// appears, it is looked for again now and then, and at every ensureIcon(). The menu speaks the language of
// the catalogue it is made with; a switch of language makes a new shell, and with it a new tray.
class DesktopTray : public QObject {
    Q_OBJECT
public:
    explicit DesktopTray(const AppLocalizations& l10n, QObject* parent = nullptr);
    ~DesktopTray() override;

    // Whether the desktop shows tray icons now; default: Qt's tray support.
    void setAvailability(std::function<bool()> available) { m_available = std::move(available); }
    // Tries the icon file first and falls back to the drawn brand mark.
    void initialize(const QString& iconFile);
    // True when an icon is in a tray now, made at this moment if the tray appeared since.
    bool ensureIcon();
    bool isAvailable() const;
    static constexpr int kTrayLookupMs = 5000;
    QMenu* menu() const { return m_menu; }
    QAction* action(const QString& key) const;

Q_SIGNALS:
    void showRequested();
    void stopServerRequested();
    void exitRequested();

private:
    bool trayShown() const;

    QMenu* m_menu;
    QSystemTrayIcon* m_icon = nullptr;
    QString m_iconFile;
    std::function<bool()> m_available;
    QTimer* m_lookup = nullptr;
    bool m_initialized = false;
};

} // namespace mesavo::ui
