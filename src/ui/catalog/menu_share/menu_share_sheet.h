#pragma once

#include "catalog/menu_share/menu_share_sheet_controller.h"

#include <QWidget>
#include <memory>
#include <qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mesavo::ui {

// The share sheet's screen over its controller: the content and preview steps, the category chips, the
// preview box with its pager and the share button. Redrawn from the controller on each change.
class MenuShareSheet : public QWidget {
    Q_OBJECT
public:
    MenuShareSheet(std::unique_ptr<catalog::MenuShareSheetController> controller, const AppLocalizations& l10n,
                   QWidget* parent = nullptr);
    ~MenuShareSheet() override;

    catalog::MenuShareSheetController& controller() { return *m_controller; }
    // What the chips and the photo and description switches are made from.
    void setCatalog(const QList<Product>& products, const QList<Category>& categories);
    void refresh();
    void toggleChip(const QString& id, bool selected);
    // The preview box's height for its width and the format.
    static int previewHeightFor(int width, catalog::MenuShareFormat format);

Q_SIGNALS:
    void closeRequested();

private:
    QWidget* buildContentStep(QWidget* parent);
    QWidget* buildPreviewStep(QWidget* parent);
    // Offers what a share made: Save and Open for files, the chat link for a text.
    void refreshOutput();
    QCoro::Task<> saveOutput();
    QWidget* addSwitch(QVBoxLayout* to, const QString& key, const QString& title, const QString& subtitle, bool value,
                       std::function<void(catalog::MenuShareOptions&, bool)> apply, QWidget* parent);

    std::unique_ptr<catalog::MenuShareSheetController> m_controller;
    QList<Category> m_categories;
    const AppLocalizations& m_l10n;
    QWidget* m_loading;
    QWidget* m_frame;
    QPushButton* m_contentTab;
    QPushButton* m_previewTab;
    QLabel* m_error;
    QWidget* m_outputBar;
    QLabel* m_outputNote;
    QPushButton* m_save;
    QPushButton* m_open;
    QPushButton* m_chat;
    QString m_outputMessage; // what the last save or open said; cleared by the next share
    QVBoxLayout* m_stepHolder;
    QWidget* m_stepBody = nullptr;
    QLineEdit* m_title = nullptr;
    QPushButton* m_back;
    QPushButton* m_primary;
    bool m_refreshQueued = false;
    bool m_hasPhotos = false;
    bool m_hasDescriptions = false;
};

// Opens the sheet over the parent's window (at most 94 % of its height); returns at once.
void showMenuShareSheet(QWidget* parent, catalog::MenuShareSheetController::Dependencies deps, QList<Product> products,
                        QList<Category> categories);

} // namespace mesavo::ui
