/*
 * Runs the menu share sheet: it loads options and store texts, redraws the preview after changes,
 * and produces the shared text, PDF or PNG pages. Rendering goes through two replaceable
 * coroutines that by default work on a thread pool, and their results come back as exceptions or
 * values to the awaiting member. load() has to finish reading the store texts before
 * refreshPreview() or share() do anything, since both return at once without them. share() fills
 * the output that saveOutput(), openOutput() and openChatLink() then use.
 */
#include "catalog/menu_share/menu_share_sheet_controller.h"

#include "catalog/menu_share/menu_share_text.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/clock.h"
#include "state/store/preference_store.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mesavo::catalog {

namespace {

// What the worker hands back: a failure travels as text in error, and an empty error means the
// pages are valid.
struct RenderedPages {
    QList<QImage> pages;
    QString error;
};

struct RenderedPdf {
    QByteArray bytes;
    QString error;
};

// The input is taken by value and moved into the worker's lambda, so the render never reads
// controller members from another thread.
QCoro::Task<QList<QImage>> renderPagesOnWorker(MenuShareImageInput input)
{
    QFuture<RenderedPages> future = QtConcurrent::run([input = std::move(input)]() {
        RenderedPages out;
        try {
            out.pages = renderMenuShareImages(input);
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        } catch (...) {
            // The catalogue is looked up again by locale name, because the input carries only that
            // name and no reference to the controller's texts.
            out.error = lookupAppLocalizations(AppLocale::fromName(input.localeName))->menuShareFailed();
        }
        return out;
    });
    RenderedPages rendered = co_await future;
    // Rethrown on the awaiting side, so callers see a worker failure as an ordinary exception from
    // co_await.
    if (!rendered.error.isEmpty())
        throw std::runtime_error(rendered.error.toStdString());
    co_return rendered.pages;
}

QCoro::Task<QByteArray> renderPdfOnWorker(MenuShareImageInput input)
{
    QFuture<RenderedPdf> future = QtConcurrent::run([input = std::move(input)]() {
        RenderedPdf out;
        try {
            const auto l10n = lookupAppLocalizations(AppLocale::fromName(input.localeName));
            out.bytes = buildMenuSharePdf(input.currency, input.data, *l10n, input.options, input.store);
            // An empty result counts as a failure even though nothing was thrown, so no empty PDF
            // gets written or shared.
            if (out.bytes.isEmpty())
                out.error = l10n->menuShareFailed();
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        } catch (...) {
            out.error = lookupAppLocalizations(AppLocale::fromName(input.localeName))->menuShareFailed();
        }
        return out;
    });
    RenderedPdf rendered = co_await future;
    if (!rendered.error.isEmpty())
        throw std::runtime_error(rendered.error.toStdString());
    co_return rendered.bytes;
}

// Started and not waited for; a failure is logged.
void runMenuShareDetached(QCoro::Task<> task)
{
    // The task is passed as a parameter and not captured: parameters live in the coroutine frame,
    // while captures would die with the temporary lambda at the end of this statement. Dropping
    // the returned task does not cancel the coroutine.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[MenuShare]" << e.what();
        } catch (...) {
            qWarning().noquote() << "[MenuShare] unknown error";
        }
    }(std::move(task));
}

QString failureText(const AppLocalizations& l10n, const std::exception_ptr& error)
{
    // Rethrowing is the way to get the concrete type back from an exception_ptr; exceptions
    // outside std::exception get the general localized message.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return l10n.menuShareFailed();
    }
}

} // namespace

// m_analytics is built from m_deps, not from the moved-from parameter, so m_deps must stay
// declared before it in the class.
MenuShareSheetController::MenuShareSheetController(Dependencies deps, QList<Product> products,
                                                   QList<Category> categories, QObject* parent)
    : QObject(parent), m_deps(std::move(deps)), m_products(std::move(products)), m_categories(std::move(categories)),
      m_analytics(m_deps.store, m_deps.analytics), m_previewTimer(new QTimer(this))
{
    if (!m_deps.pageRenderer)
        m_deps.pageRenderer = renderPagesOnWorker;
    if (!m_deps.pdfRenderer)
        m_deps.pdfRenderer = renderPdfOnWorker;
    // Starting a running timer restarts it, so changes at 0, 100 and 200 ms lead to one refresh at
    // about 480 ms.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPreviewDebounceMs);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { runMenuShareDetached(refreshPreview()); });
}

MenuShareSheetController::~MenuShareSheetController() = default;

// A null l10n is allowed and gives the literal "Cardapio", the same value the options start with.
QString MenuShareSheetController::defaultTitle(const MenuShareStoreInfo& store, const AppLocalizations* l10n)
{
    const QString name = store.storeName.trimmed();
    if (!name.isEmpty())
        return name;
    return l10n ? l10n->menu() : QStringLiteral("Cardapio");
}

QCoro::Task<> MenuShareSheetController::load()
{
    const MenuShareStoreInfo store = MenuShareStoreInfo::load(m_deps.store);
    MenuShareOptions options = MenuShareOptions::load(m_deps.store);
    try {
        m_analytics.logOpened();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[MenuShare] opening not counted:" << e.what();
    }
    // The replacement is made in memory only; it reaches the store with the next updateOptions()
    // or share().
    if (options.title == QStringLiteral("Cardapio"))
        options.title = defaultTitle(store, &m_deps.l10n);
    // Setting the store texts is what unlocks refreshPreview() and share(), so it has to come
    // before the preview below.
    m_storeInfo = store;
    m_options = options;
    m_titleText = options.title;
    m_loading = false;
    Q_EMIT changed();
    auto preview = refreshPreview();
    co_await std::move(preview);
}

void MenuShareSheetController::updateOptions(MenuShareOptions options)
{
    m_options = std::move(options);
    m_titleText = m_options.title;
    // A failed save is only logged: the new options already apply to this session and are still
    // previewed.
    try {
        m_options.save(m_deps.store);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[MenuShare] options not saved:" << e.what();
    }
    m_previewTimer->start();
    Q_EMIT changed();
}

// Built anew on each call from the full product and category lists, so it reflects the options of
// that moment.
MenuShareData MenuShareSheetController::data() const
{
    return buildMenuData(m_categories, m_options, m_products);
}

MenuShareImageInput MenuShareSheetController::renderInput(MenuShareFormat format, double scale) const
{
    MenuShareImageInput input{m_deps.currency, m_deps.l10n.localeName(), data(), m_options,
                              m_storeInfo.value_or(MenuShareStoreInfo()), scale};
    // Only the copy gets the requested format; m_options keeps the user's choice, for example pdf
    // while the preview draws story pages.
    input.options.format = format;
    return input;
}

QCoro::Task<> MenuShareSheetController::refreshPreview()
{
    if (!m_storeInfo)
        co_return;
    // Identifies this run. If run 4 is still rendering when run 5 starts, 4 no longer matches on
    // its return and leaves without touching the state; run 5 then clears the loading flag.
    const int generation = ++m_previewGeneration;
    m_previewLoading = true;
    m_error.reset();
    Q_EMIT changed();
    // A PDF and a text menu are previewed as story pages.
    const MenuShareFormat format = m_options.format == MenuShareFormat::square ? MenuShareFormat::square
                                                                               : MenuShareFormat::story;
    QPointer<MenuShareSheetController> self(this);
    std::optional<QString> failure;
    QList<QImage> pages;
    try {
        auto rendering = m_deps.pageRenderer(renderInput(format, kPreviewScale));
        pages = co_await std::move(rendering);
    } catch (...) {
        failure = failureText(m_deps.l10n, std::current_exception());
    }
    if (!self || generation != m_previewGeneration)
        co_return;
    if (failure) {
        // After a failure the previous preview pages stay in place next to the error.
        m_error = failure;
    } else {
        m_previewPages = pages;
        // Keeps the selection within the new pages: with page index 4 selected and two pages
        // returned, it becomes 1.
        m_selectedPage = pages.isEmpty() ? 0 : std::clamp(m_selectedPage, 0, int(pages.size()) - 1);
    }
    m_previewLoading = false;
    Q_EMIT changed();
}

void MenuShareSheetController::setSelectedPage(int page)
{
    // Without pages the last index is held at 0, which keeps the clamp's bounds in order.
    const int last = std::max(0, int(m_previewPages.size()) - 1);
    m_selectedPage = std::clamp(page, 0, last);
    Q_EMIT changed();
}

void MenuShareSheetController::setStep(int step)
{
    m_step = std::clamp(step, 0, 1);
    Q_EMIT changed();
}

// Needs m_storeInfo to be set, which share() checks. Only the text format uses the data argument;
// the other formats get theirs through renderInput(). Failures leave as exceptions for share() to
// report.
QCoro::Task<> MenuShareSheetController::produceOutput(MenuShareFormat format, MenuShareData data)
{
    Output output;
    output.format = format;
    QPointer<MenuShareSheetController> self(this);
    switch (format) {
    case MenuShareFormat::text: {
        output.text = buildMenuShareText(m_deps.currency, data, m_deps.l10n, m_options, *m_storeInfo);
        m_deps.handOff.copyText(output.text);
        m_notice = m_deps.l10n.uiTextoCopiado();
        break;
    }
    case MenuShareFormat::pdf: {
        auto rendering = m_deps.pdfRenderer(renderInput(format, 1));
        const QByteArray bytes = co_await std::move(rendering);
        if (!self)
            co_return;
        const QString path = m_deps.files->write(bytes, QStringLiteral(".pdf"));
        output.paths.append(path);
        output.files.append({QFileInfo(path).fileName(), QStringLiteral("application/pdf"), bytes});
        break;
    }
    case MenuShareFormat::story:
    case MenuShareFormat::square: {
        auto rendering = m_deps.pageRenderer(renderInput(format, 1));
        const QList<QImage> pages = co_await std::move(rendering);
        if (!self)
            co_return;
        // File suffixes count from 1, so three pages end in _1.png, _2.png and _3.png, and paths
        // and files keep page order.
        for (qsizetype i = 0; i < pages.size(); ++i) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!pages[i].save(&buffer, "PNG"))
                throw std::runtime_error("falha ao gerar o PNG da página");
            const QString path = m_deps.files->write(bytes, u'_' + QString::number(i + 1) + QStringLiteral(".png"));
            output.paths.append(path);
            output.files.append({QFileInfo(path).fileName(), QStringLiteral("image/png"), bytes});
        }
        break;
    }
    }
    // Assigned only once everything has been produced, so an exception above leaves the earlier
    // output as it was.
    m_output = std::move(output);
}

QCoro::Task<> MenuShareSheetController::share()
{
    if (!m_storeInfo)
        co_return;
    m_sharing = true;
    m_error.reset();
    m_notice.reset();
    Q_EMIT changed();
    QPointer<MenuShareSheetController> self(this);
    // A copy, so that what gets counted is what was shared even if updateOptions() runs while the
    // output is being rendered.
    const MenuShareOptions options = m_options;
    std::optional<QString> failure;
    try {
        // Unlike in updateOptions(), a failed save here ends the share and is shown as its error.
        options.save(m_deps.store);
        const MenuShareData shared = data();
        auto producing = produceOutput(options.format, shared);
        co_await std::move(producing);
        if (!self)
            co_return;
        const int pageCount = m_previewPages.isEmpty() ? 1 : int(m_previewPages.size());
        m_analytics.logGenerated(shared, options, pageCount);
    } catch (...) {
        failure = failureText(m_deps.l10n, std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        // Counting has its own handler so that an analytics exception cannot replace the failure
        // the user should see or leave m_sharing set.
        try {
            m_analytics.logFailed(*failure, options);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[MenuShare] failure not counted:" << e.what();
        }
        m_error = failure;
    }
    m_sharing = false;
    Q_EMIT changed();
}

QCoro::Task<ShareSaveResult> MenuShareSheetController::saveOutput()
{
    // A text share has no files, so it yields a default result without calling the hand-off.
    if (!m_output || m_output->files.isEmpty())
        co_return ShareSaveResult{};
    ShareSaveRequest request;
    request.files = m_output->files;
    request.subject = m_deps.l10n.menuShareTitle();
    auto saving = m_deps.handOff.saveFiles(std::move(request));
    ShareSaveResult result = co_await std::move(saving);
    co_return result;
}

// Opens the PDF or, for images, the first page; false after a text share, which writes no file.
bool MenuShareSheetController::openOutput()
{
    if (!m_output || m_output->paths.isEmpty())
        return false;
    return m_deps.handOff.openFile(m_output->paths.first());
}

ChatLinkResult MenuShareSheetController::openChatLink()
{
    // After a text share the link carries exactly the text that was copied; otherwise the text is
    // built from the current options, even before the first share.
    const QString text = m_output && m_output->format == MenuShareFormat::text
                             ? m_output->text
                             : buildMenuShareText(m_deps.currency, data(), m_deps.l10n, m_options,
                                                  m_storeInfo.value_or(MenuShareStoreInfo()));
    return m_deps.handOff.openChatLink(text);
}

} // namespace mesavo::catalog
