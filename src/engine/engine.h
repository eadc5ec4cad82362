#pragma once

#include "engine/app_entry.h"
#include "engine/engine_project.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QWidget>

namespace mesavo::engine {

// The running application: its library, the messenger between host and application, the registrars of the
// plug-ins and the frames of the view. Created by the view controller.
class Engine : public QObject {
public:
    // Loads the project's application library and resolves its entry. Null, with a reason, when it cannot.
    static std::unique_ptr<Engine> create(const EngineProject& project, QWidget* view, QString* error);
    ~Engine() override;

    // Calls the application's entry on the next turn of the event loop, after whatever the host sets up now.
    void start();

    LocalMessenger& messenger() { return *m_messenger; }
    // The registrar of a named plug-in, created on first request and kept for the engine's life.
    PluginRegistrar* registrarForPlugin(const QString& name);
    // Plug-in names in the order their registrars were first requested.
    QStringList registrarNames() const { return m_registrarOrder; }

    // Runs once, on the UI thread, after the engine has produced its next frame.
    void setNextFrameCallback(std::function<void()> callback);
    // Schedules a frame even when nothing changed; frames begin once the application's entry has run.
    void forceRedraw();
    int framesProduced() const { return m_frames; }

private:
    Engine(const EngineProject& project, QWidget* view, MesavoAppEntryFn entry);
    void runEntry();
    void scheduleFrame();
    void produceFrame();

    class Registrar;
    EngineProject m_project;
    QPointer<QWidget> m_view;
    MesavoAppEntryFn m_entry;
    std::unique_ptr<LocalMessenger> m_messenger;
    std::map<QString, std::unique_ptr<Registrar>> m_registrars;
    QStringList m_registrarOrder;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_started = false;
    bool m_entryDone = false;
    bool m_frameScheduled = false;
    bool m_redrawRequested = false;
    int m_frames = 0;
};

// Creates the engine's view at a given size and the engine that runs in it. When the engine cannot be
// created, engine() is null.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return m_engine.get(); }
    QWidget* view() const { return m_view.data(); }
    const QString& error() const { return m_error; }

private:
    QPointer<QWidget> m_view;
    std::unique_ptr<Engine> m_engine;
    QString m_error;
};

} // namespace mesavo::engine
