#pragma once

#include "catalog/menu_share/menu_share_analytics.h"
#include "catalog/menu_share/menu_share_data.h"
#include "catalog/menu_share/menu_share_files.h"
#include "catalog/menu_share/menu_share_image.h"
#include "catalog/menu_share/menu_share_options.h"
#include "models/currency_format.h"
#include "share/share_hand_off.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mesavo {
class AppAnalyticsPort;
class AppLocalizations;
class PreferenceStore;
} // namespace mesavo

namespace mesavo::catalog {

// The menu share sheet's state: the stored options and the store's texts, the debounced live preview, the
// share by format and what it counts. The sheet's screen binds to it and rebuilds on changed().
class MenuShareSheetController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewDebounceMs = 280;
    static constexpr double kPreviewScale = 0.36;

    // Renders pages off the UI thread; tests pass their own.
    using PageRenderer = std::function<QCoro::Task<QList<QImage>>(MenuShareImageInput)>;
    using PdfRenderer = std::function<QCoro::Task<QByteArray>(MenuShareImageInput)>;

    struct Dependencies {
        PreferenceStore& store;
        const AppLocalizations& l10n;
        CurrencyFormat currency;
        AppAnalyticsPort& analytics;
        ShareHandOff& handOff;
        std::shared_ptr<MenuShareFiles> files = MenuShareFiles::forProgram();
        PageRenderer pageRenderer;  // empty: QtConcurrent on QImage
        PdfRenderer pdfRenderer;    // empty: QtConcurrent with QPdfWriter
    };

    // What the last share produced, offered to save or to open.
    struct Output {
        MenuShareFormat format = MenuShareFormat::story;
        QString text;            // the text format
        QList<SharedFile> files; // the pages or the PDF
        QStringList paths;       // where they were written
    };

    MenuShareSheetController(Dependencies deps, QList<Product> products, QList<Category> categories,
                             QObject* parent = nullptr);
    ~MenuShareSheetController() override;

    // The first load: store texts, stored options with the default title, the opening counted, the preview.
    QCoro::Task<> load();
    // The stored title "Cardapio" shows as the store's name (or the catalogue's "menu").
    static QString defaultTitle(const MenuShareStoreInfo& store, const AppLocalizations* l10n);

    // Every switch, chip, format and the title field: saved now, previewed 280 ms after the last change.
    void updateOptions(MenuShareOptions options);
    QCoro::Task<> refreshPreview();
    QCoro::Task<> share();

    // Offered after a share.
    QCoro::Task<ShareSaveResult> saveOutput();
    bool openOutput();
    ChatLinkResult openChatLink();

    MenuShareData data() const;
    const MenuShareOptions& options() const { return m_options; }
    const std::optional<MenuShareStoreInfo>& storeInfo() const { return m_storeInfo; }
    const QString& titleText() const { return m_titleText; }
    const QList<QImage>& previewPages() const { return m_previewPages; }
    int selectedPage() const { return m_selectedPage; }
    void setSelectedPage(int page);
    int step() const { return m_step; }
    void setStep(int step);
    bool loading() const { return m_loading; }
    bool previewLoading() const { return m_previewLoading; }
    bool sharing() const { return m_sharing; }
    const std::optional<QString>& error() const { return m_error; }
    // A confirmation to show briefly (the copied text).
    const std::optional<QString>& notice() const { return m_notice; }
    const std::optional<Output>& output() const { return m_output; }
    int previewGeneration() const { return m_previewGeneration; }
    bool previewPending() const { return m_previewTimer->isActive(); }

Q_SIGNALS:
    void changed();

private:
    MenuShareImageInput renderInput(MenuShareFormat format, double scale) const;
    QCoro::Task<> produceOutput(MenuShareFormat format, MenuShareData data);

    Dependencies m_deps;
    QList<Product> m_products;
    QList<Category> m_categories;
    MenuShareAnalytics m_analytics;
    MenuShareOptions m_options;
    std::optional<MenuShareStoreInfo> m_storeInfo;
    QString m_titleText;
    QList<QImage> m_previewPages;
    int m_selectedPage = 0;
    int m_step = 0;
    bool m_loading = true;
    bool m_previewLoading = false;
    bool m_sharing = false;
    std::optional<QString> m_error;
    std::optional<QString> m_notice;
    std::optional<Output> m_output;
    QTimer* m_previewTimer;
    int m_previewGeneration = 0;
};

} // namespace mesavo::catalog
