/*
 * Loads the application library, runs its entry from the event loop and renders the view as
 * frames. The view controller creates the view, then the engine, and starts it; start only queues
 * the entry, which leaves the host time to register plug-ins. Frame requests made earlier are
 * remembered in flags and served once the entry has returned. Entry and frames are queued on the
 * engine object, so they are dropped if it is destroyed first.
 */
#include "engine/engine.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMetaObject>
#include <QWidget>
#include <cstdio>

namespace mesavo::engine {

class Engine::Registrar : public PluginRegistrar {
public:
    Registrar(Engine* engine) : m_engine(engine) {}
    ~Registrar() override
    {
        // Newest first, like any owner of a stack of dependents.
        while (!m_plugins.empty())
            m_plugins.pop_back();
    }

    // Plug-ins get the platform end; the application receives the opposite one through its
    // context.
    Messenger* messenger() override { return m_engine->m_messenger->platform(); }
    QWidget* view() override { return m_engine->m_view.data(); }
    void addPlugin(std::unique_ptr<Plugin> plugin) override
    {
        if (plugin)
            m_plugins.push_back(std::move(plugin));
    }

private:
    Engine* m_engine;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

std::unique_ptr<Engine> Engine::create(const EngineProject& project, QWidget* view, QString* error)
{
    const QString path = resolveProjectPath(project.appLibraryPath, QCoreApplication::applicationDirPath());
    // Kept loaded for the life of the process: the application's objects and types outlive the engine. Only
    // unload() unloads; the object itself may go.
    QLibrary library(path);
    // The symbol is resolved before any engine exists, so a missing library or entry leaves
    // nothing to undo but the load.
    const QString symbol = project.entryPoint.isEmpty() ? QStringLiteral(MESAVO_APP_ENTRY_SYMBOL) : project.entryPoint;
    auto entry = reinterpret_cast<MesavoAppEntryFn>(library.resolve(symbol.toUtf8().constData()));
    if (!entry) {
        if (error)
            *error = library.errorString();
        library.unload();
        return nullptr;
    }
    return std::unique_ptr<Engine>(new Engine(project, view, entry));
}

Engine::Engine(const EngineProject& project, QWidget* view, MesavoAppEntryFn entry)
    : m_project(project), m_view(view), m_entry(entry), m_messenger(std::make_unique<LocalMessenger>())
{
}

Engine::~Engine()
{
    // Plug-ins go before the messenger they answer on.
    m_registrars.clear();
    m_messenger.reset();
}

void Engine::start()
{
    // A second call is ignored, so the entry runs at most once.
    if (m_started)
        return;
    m_started = true;
    QMetaObject::invokeMethod(this, [this]() { runEntry(); }, Qt::QueuedConnection);
}

void Engine::runEntry()
{
    std::vector<const char*> argv;
    argv.reserve(m_project.entryArguments.size() + 1);
    for (const std::string& argument : m_project.entryArguments)
        argv.push_back(argument.c_str());
    // The closing null is not counted: two arguments give three pointers and argc 2. The pointers
    // borrow from m_project, so its strings must not change during the call.
    argv.push_back(nullptr);
    const MesavoAppContext context{MESAVO_APP_ABI_VERSION, m_view.data(), m_messenger->application(),
                                   static_cast<int>(m_project.entryArguments.size()), argv.data()};
    const int code = m_entry(&context);
    if (code != 0)
        std::fprintf(stderr, "[engine] the application entry returned %d\n", code);
    m_entryDone = true;
    if (m_redrawRequested || !m_nextFrameCallbacks.empty())
        scheduleFrame();
}

PluginRegistrar* Engine::registrarForPlugin(const QString& name)
{
    auto it = m_registrars.find(name);
    if (it == m_registrars.end()) {
        // The map holds pointers, so a registrar handed out earlier stays valid when others are
        // added.
        it = m_registrars.emplace(name, std::make_unique<Registrar>(this)).first;
        m_registrarOrder.append(name);
    }
    return it->second.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    // This does not schedule a frame. Once the entry has run, the callback waits until something
    // such as forceRedraw asks for one.
    if (callback)
        m_nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::forceRedraw()
{
    m_redrawRequested = true;
    scheduleFrame();
}

void Engine::scheduleFrame()
{
    // Several requests before the next turn share one frame, as the flag stays set until
    // produceFrame starts.
    if (!m_entryDone || m_frameScheduled)
        return;
    m_frameScheduled = true;
    QMetaObject::invokeMethod(this, [this]() { produceFrame(); }, Qt::QueuedConnection);
}

void Engine::produceFrame()
{
    // Cleared before the work, so a request made while rendering or in a callback queues a further
    // frame instead of being lost.
    m_frameScheduled = false;
    m_redrawRequested = false;
    // A frame is the view rendered off screen: it exists before the window is shown.
    if (m_view) {
        m_view->ensurePolished();
        (void)m_view->grab();
    }
    ++m_frames;
    // The list is taken over before it is run: a callback that registers another does not disturb
    // the loop, and the new one waits for the next frame.
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    for (auto& callback : callbacks)
        callback();
}

ViewController::ViewController(int width, int height, const EngineProject& project) : m_view(new QWidget)
{
    m_view->setObjectName(QStringLiteral("engineView"));
    m_view->resize(width, height);
    m_view->setFocusPolicy(Qt::StrongFocus);
    // On failure m_error keeps the reason and the view remains, without an engine.
    m_engine = Engine::create(project, m_view.data(), &m_error);
    if (m_engine)
        m_engine->start();
}

ViewController::~ViewController()
{
    // The application's widgets go first, while the channels they may hold still exist.
    delete m_view.data();
    m_engine.reset();
}

} // namespace mesavo::engine
