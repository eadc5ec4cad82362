/*
 * Builds the printer settings panel and carries its edits from the widgets into members, then into
 * the preference store. One class serves two layouts: the desktop one stores a queue as soon as it
 * is picked, the other waits for its save button, and both edit the same m_receipt. The widgets
 * are disposable: a change that alters what is shown ends in render(), which builds the whole
 * content again from the members. Listing, testing and opening the system settings are coroutines,
 * and they check that the section still exists before touching it after a wait.
 */
#include "printing/printer_section.h"

#include "kit/desktop_theme.h"
#include "kit/detached_task.h"
#include "kit/icon_label.h"
#include "kit/progress_ring.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "printing/print_logs_screen.h"
#include "printing/print_service.h"
#include "printing/receipt_raw_text.h"
#include "printing/system_printer_settings.h"
#include "state/async_support.h"
#include "state/store/preference_store.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>

namespace mesavo::ui {

namespace {

QLabel* printerLabel(const QString& text, QWidget* parent, const char* role = textRole::body)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // printer and device names come from outside
    label->setProperty(textRole::property, role);
    return label;
}

QFrame* printerSurface(const QString& name, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the border and radius on this frame. A bare rule would also apply
    // to every widget inside the card.
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid %2; border-radius: 14px; }")
                             .arg(name, theme::border.name()));
    return frame;
}

QWidget* printerIconBadge(MaterialIcon icon, QWidget* parent)
{
    auto* badge = new QFrame(parent);
    badge->setFixedSize(40, 40);
    // No selector here, so the background also reaches the icon label inside the badge.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(theme::badgeBackground.name()));
    auto* l = new QHBoxLayout(badge);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new IconLabel(icon, 22, theme::badgeIcon, badge), 0, Qt::AlignCenter);
    return badge;
}

// The state is set before the caller connects toggled, so building a switch does not run its
// handler. A handler that renders would otherwise start another render from inside the current
// one.
QCheckBox* printerSwitch(const QString& name, const QString& label, bool on, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(name);
    box->setChecked(on);
    return box;
}

// As with the switch, the text is in place before textChanged is connected, so filling the field
// does not write back to m_receipt.
QLineEdit* printerEdit(const QString& name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(38);
    return edit;
}

} // namespace

// The model starts at the first of printerModels() because the thermal card and save() dereference
// m_model without a null check. It is a borrowed address, so the model list has to outlive the
// section.
PrinterSection::PrinterSection(bool desktop, const AppLocalizations& l10n, PreferenceStore& store, PrinterSectionDeps deps,
                               QWidget* parent)
    : QFrame(parent), m_desktop(desktop), m_l10n(l10n), m_store(store), m_deps(std::move(deps)),
      m_model(&printerModels().first())
{
    setObjectName(QStringLiteral("printer-section"));
    // openPrinterSettings() calls this function without testing it, so an empty one is replaced
    // here.
    if (!m_deps.openPrinterSettings)
        m_deps.openPrinterSettings = openSystemPrinterSettings;
    // render() adds its content through layout(), so the layout has to exist before the first
    // render. That render shows the members' starting values until the load below fills them in.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    render();
    if (m_desktop)
        startDetached(loadDesktop(), "[PrinterSection] carregar");
    else
        startDetached(loadThermal(), "[PrinterSection] carregar");
}

// Asked again for each listing and each test, so a supplied function is called every time and its
// result is not kept in the section.
PrintDependencies PrinterSection::printing() const
{
    return m_deps.printing ? m_deps.printing() : PrintDependencies::forProgram();
}

// Receipt settings are read and shown first, so the form does not wait for the printer list.
// Nothing touches the section after the wait, so no QPointer is needed here; loadDesktopPrinters()
// does its own check.
QCoro::Task<> PrinterSection::loadDesktop()
{
    m_receipt = loadReceiptSettings(m_store);
    render();
    auto task = loadDesktopPrinters();
    co_await std::move(task);
}

// Fills m_printers and m_selectedPrinter for both layouts. The loading flag is set before the
// first render, which disables the combo and the refresh button, and cleared before the last one,
// which enables them again. A failure is logged and leaves an empty list instead of reaching the
// caller.
QCoro::Task<> PrinterSection::loadDesktopPrinters()
{
    QPointer<PrinterSection> self(this);
    m_loadingPrinters = true;
    render();
    try {
        // Read inside the try, so a store that throws is handled like a failed listing and the
        // loading flag is still cleared.
        const std::optional<QString> savedUrl = m_store.getString(kDesktopPrinterKey);
        PrintService service(printing());
        auto listing = service.availablePrinters();
        QList<SystemPrinter> listed = co_await std::move(listing);
        // The section may have been destroyed during the wait; self is then null and no member may
        // be touched. The catch below repeats the check because the awaited call can also end by
        // throwing.
        if (!self)
            co_return;
        m_printers = sortedDesktopPrinters(std::move(listed));
        // The choice is made from the sorted list and the stored id alone. A queue picked in the
        // thermal layout but not yet saved is therefore not taken into account when the list is
        // refreshed.
        m_selectedPrinter = chooseDesktopPrinter(m_printers, savedUrl);
    } catch (...) {
        qWarning().noquote() << "[PrinterSection] impressoras indisponiveis:" << currentErrorText(std::current_exception());
        if (!self)
            co_return;
        m_printers.clear(); // the selection stays as it was
    }
    m_loadingPrinters = false;
    render();
}

// The index is a combo row, and printerChoice() adds rows in m_printers order, so it indexes the
// list directly. The call arrives queued, hence the range check before the list is read.
void PrinterSection::pickDesktopPrinter(int index)
{
    if (index < 0 || index >= m_printers.size() || !m_printers[index].isAvailable)
        return;
    // The selection changes before it is stored. If the store throws, the new queue stays selected
    // on screen and the red message tells that it was not kept.
    m_selectedPrinter = m_printers[index];
    try {
        m_store.setString(kDesktopPrinterKey, m_selectedPrinter->id);
        showSnackbar(this, SnackbarRequest(m_l10n.desktopPrinterSaved()));
    } catch (...) {
        showSnackbar(this, SnackbarRequest(currentErrorText(std::current_exception())).withTone(SnackbarTone::red));
    }
    render();
}

// Sends a test page straight to the selected queue: plain text lines for a raw queue, a PDF for
// the others. The outcome is told in three colours: red for an exception, green for an accepted
// job, orange for one that was not accepted.
QCoro::Task<> PrinterSection::testDesktopPrinter()
{
    // The flag turns away a second call while one is waiting; the disabled button alone would not
    // stop a direct call.
    if (!m_selectedPrinter || m_testingPrinter)
        co_return;
    QPointer<PrinterSection> self(this);
    m_testingPrinter = true;
    render();
    // Copied, because the user can pick another queue while the test is running.
    const SystemPrinter printer = *m_selectedPrinter;
    // The shared pointer is copied into the worker, which keeps the platform alive even if the
    // section is closed before the page is sent.
    const std::shared_ptr<PrinterPlatform> platform = printing().printers;
    // A raw queue's device reads text: it gets the page's lines at the receipt width.
    const PrinterModel model = storedPrinterModel(m_store);
    // Taken from the store, not from m_receipt, so a slider move that has not been saved does not
    // change the test. With nothing stored the lines are 30 characters wide.
    const int width = int(m_store.getInt(QStringLiteral("cupom_largura")).value_or(30));
    // Carries the outcome back from the worker. An error that is set, even to an empty string,
    // means something was thrown; without one, accepted tells whether the platform took the job.
    struct Sent {
        bool accepted = false;
        std::optional<QString> error;
    };
    // Painted and submitted off the UI thread; not a print job: no log row.
    auto work = runOffThread([printer, platform, model, width]() {
        Sent out;
        // Everything thrown has to be caught in here. The co_await below has no try around it, so
        // an escaping exception would skip the lines that clear m_testingPrinter and leave the
        // test button disabled.
        try {
            if (!platform)
                throw std::runtime_error("nenhum sistema de impressao");
            const QString name = printer.displayName.isEmpty() ? printer.id : printer.displayName;
            // Only the raw branch uses the width and the model; the PDF is built from the name
            // alone.
            if (printer.raw) {
                out.accepted = platform->submitRaw(printer.id, kDesktopTestJobName,
                                                   rawReceiptBytes(desktopPrinterTestText(name, width), model))
                                   .accepted;
                return out;
            }
            const QByteArray pdf = desktopPrinterTestPdf(name);
            out.accepted = platform->submitPdf(printer.id, kDesktopTestJobName, pdf).accepted;
        } catch (const std::exception& e) {
            out.error = QString::fromUtf8(e.what());
        } catch (...) {
            // Set but empty, which is not the same as unset: the UI thread sees an error and puts
            // unknownError() in place of the missing text. An exception whose what() is empty ends
            // up the same way.
            out.error = QString(); // told in the screen's language
        }
        return out;
    });
    const Sent sent = co_await std::move(work);
    if (!self)
        co_return;
    if (sent.error) {
        showSnackbar(this, SnackbarRequest(m_l10n.desktopPrinterTestFailed() + QStringLiteral(": ") + (sent.error->isEmpty() ? m_l10n.unknownError() : *sent.error))
                               .withTone(SnackbarTone::red));
    } else if (sent.accepted) {
        showSnackbar(this, SnackbarRequest(m_l10n.desktopPrinterTestSent()).withTone(SnackbarTone::green));
    } else {
        showSnackbar(this, SnackbarRequest(m_l10n.desktopPrinterTestCancelled()).withTone(SnackbarTone::orange));
    }
    m_testingPrinter = false;
    render();
}

// Same order as loadDesktop(), with the stored model read as well. m_model takes the address of
// what storedPrinterModel() returns, so that has to be a lasting entry and not a temporary.
QCoro::Task<> PrinterSection::loadThermal()
{
    m_receipt = loadReceiptSettings(m_store);
    m_model = &storedPrinterModel(m_store);
    render();
    auto task = loadDesktopPrinters();
    co_await std::move(task);
}

// Renders even when the index is refused: the combo has already moved to the clicked row, and
// rebuilding it from m_selectedPrinter puts the shown row back in step.
void PrinterSection::pickThermalPrinter(int index)
{
    // Stored only by "Salvar padrão".
    if (index >= 0 && index < m_printers.size() && m_printers[index].isAvailable)
        m_selectedPrinter = m_printers[index];
    render();
}

// Writes the same key as pickDesktopPrinter(), so both layouts share one stored queue. It does not
// render, since nothing on screen depends on whether the selection has been stored.
void PrinterSection::savePrinter()
{
    if (!m_selectedPrinter)
        return;
    try {
        m_store.setString(kDesktopPrinterKey, m_selectedPrinter->id);
        showSnackbar(this, SnackbarRequest(m_l10n.uiImpressoraSalva(
                               m_selectedPrinter->displayName.isEmpty() ? m_selectedPrinter->id : m_selectedPrinter->displayName)));
    } catch (...) {
        showSnackbar(this, SnackbarRequest(currentErrorText(std::current_exception())).withTone(SnackbarTone::red));
    }
}

// Prints through PrintService, unlike testDesktopPrinter(), which talks to the platform itself.
// The result is a plain yes or no, so an exception and a false result give the same red message.
QCoro::Task<> PrinterSection::testPrint()
{
    if (m_testing)
        co_return;
    QPointer<PrinterSection> self(this);
    m_testing = true;
    render();
    bool printed = false;
    try {
        // The queue shown, saved or not: the test is how the choice is checked before it is stored.
        PrintService service(printing());
        // The id of the selected queue is passed on; with no selection the service gets nullopt.
        // The button is disabled in that case, so only a direct call gets there.
        auto job = service.imprimirTeste(m_selectedPrinter ? std::optional<QString>(m_selectedPrinter->id) : std::nullopt);
        printed = co_await std::move(job);
    } catch (...) {
        printed = false; // a test that raises reads as one that failed
    }
    if (!self)
        co_return;
    // Cleared before render(), which reads it to decide on the progress ring and whether the test
    // button is enabled.
    m_testing = false;
    render();
    showSnackbar(this, SnackbarRequest(printed ? m_l10n.printerTestSuccessMessage() : m_l10n.printerTestFailureMessage())
                           .withTone(printed ? SnackbarTone::green : SnackbarTone::red));
}

// The flag drops further clicks while the first call is waiting. No render happens here, so the
// button looks unchanged meanwhile. Success is silent; a false result and an exception both lead
// to the message that names the page to open by hand.
QCoro::Task<> PrinterSection::openPrinterSettings()
{
    if (m_openingSettings)
        co_return;
    QPointer<PrinterSection> self(this);
    m_openingSettings = true;
    bool opened = false;
    try {
        auto opening = m_deps.openPrinterSettings();
        opened = co_await std::move(opening);
    } catch (...) {
        opened = false;
    }
    if (!self)
        co_return;
    m_openingSettings = false;
    if (!opened)
        showSnackbar(this, SnackbarRequest(m_l10n.desktopPrinterSettingsUnavailable(kPrintSystemPage)).withTone(SnackbarTone::red));
}

// Stores what the form holds in m_receipt; the thermal layout stores the chosen model along with
// it. The selected queue is not part of this: it is written by pickDesktopPrinter() or
// savePrinter().
void PrinterSection::save()
{
    if (m_saving)
        return;
    m_saving = true;
    render();
    std::optional<QString> failure;
    try {
        if (m_desktop)
            saveReceiptSettings(m_store, m_receipt);
        else
            saveThermalSettings(m_store, *m_model, m_receipt);
    } catch (...) {
        failure = currentErrorText(std::current_exception());
    }
    // Cleared on success and failure alike, and before render(), because the save button takes its
    // text and enabled state from this flag.
    m_saving = false;
    render();
    if (failure)
        showSnackbar(this, SnackbarRequest(*failure).withTone(SnackbarTone::red));
    else
        showSnackbar(this, SnackbarRequest(m_l10n.uiConfiguracoesImpressoraSalvas()).withTone(SnackbarTone::green));
}

// Builds the queue combo for both layouts, with one row per entry of m_printers in the same order,
// which the pick methods rely on. The caller connects activated, since each layout handles a pick
// in its own way.
QComboBox* PrinterSection::printerChoice(QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("printer-section-printer"));
    combo->setMinimumHeight(40);
    combo->setPlaceholderText(m_l10n.desktopPrinterNoInstalled());
    auto* items = new QStandardItemModel(combo);
    // Stays -1 when the selected queue is not in the list, for example after a failed listing that
    // emptied the list but kept the selection. The combo then shows its placeholder.
    int current = -1;
    for (int i = 0; i < m_printers.size(); ++i) {
        const SystemPrinter& p = m_printers[i];
        QString text = p.displayName.isEmpty() ? p.id : p.displayName;
        // Both notes can follow one name: a default queue that is offline reads as the name, then
        // the default note, then the unavailable one.
        if (p.isDefault)
            text += QStringLiteral(" (") + m_l10n.desktopPrinterDefault() + u')';
        if (!p.isAvailable)
            text += QStringLiteral(" (") + m_l10n.printerUnavailable() + u')';
        auto* item = new QStandardItem(text);
        item->setData(p.id, Qt::UserRole);
        // An unavailable queue stays visible but cannot be chosen. The pick methods check
        // isAvailable again for themselves.
        if (!p.isAvailable)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        items->appendRow(item);
        if (m_selectedPrinter && m_selectedPrinter->id == p.id)
            current = i;
    }
    combo->setModel(items);
    // Set after setModel(), which may move the current row by itself.
    combo->setCurrentIndex(current);
    combo->setEnabled(!m_loadingPrinters);
    return combo;
}

QWidget* PrinterSection::desktopPrinterCard(QWidget* parent)
{
    auto* card = printerSurface(QStringLiteral("printer-section-printer-card"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    auto* heading = new QHBoxLayout();
    heading->addWidget(printerIconBadge(MaterialIcon::print, card));
    heading->addWidget(printerLabel(m_l10n.desktopWindowsPrinter(), card, textRole::subtitle), 1);
    if (m_loadingPrinters) {
        auto* ring = new ProgressRing(20, 2, theme::primary, card);
        ring->setObjectName(QStringLiteral("printer-section-refresh-progress"));
        heading->addWidget(ring);
    }
    auto* refresh = new QToolButton(card);
    refresh->setObjectName(QStringLiteral("printer-section-refresh"));
    refresh->setIcon(makeIcon(MaterialIcon::refresh, theme::onSurface, 20));
    refresh->setToolTip(m_l10n.refreshDevices());
    refresh->setProperty(variant::property, variant::icon);
    refresh->setEnabled(!m_loadingPrinters);
    connect(refresh, &QToolButton::clicked, this, [this] { startDetached(loadDesktopPrinters(), "[PrinterSection] atualizar"); });
    heading->addWidget(refresh);
    column->addLayout(heading);
    auto* description = printerLabel(m_l10n.desktopWindowsPrinterDescription(), card, textRole::caption);
    description->setWordWrap(true);
    column->addWidget(description);
    column->addWidget(printerLabel(m_l10n.desktopPrinterSelectedLabel(), card, textRole::caption));
    auto* combo = printerChoice(card);
    // activated fires on a user's choice and not on setCurrentIndex(), so rebuilding the combo
    // does not trigger another pick. The queued call lets the combo finish emitting before
    // render() replaces it.
    connect(combo, &QComboBox::activated, this, [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { pickDesktopPrinter(index); }, Qt::QueuedConnection);
    });
    column->addWidget(combo);
    // While a listing is running an empty list proves nothing yet, so the hint waits until it has
    // ended.
    if (m_printers.isEmpty() && !m_loadingPrinters) {
        auto* hint = printerLabel(m_l10n.desktopPrinterNoInstalledHint(), card, textRole::caption);
        hint->setObjectName(QStringLiteral("printer-section-no-printer-hint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    auto* buttons = new QHBoxLayout();
    auto* test = new QPushButton(m_l10n.desktopPrinterTest(), card);
    test->setObjectName(QStringLiteral("printer-section-test"));
    test->setProperty(variant::property, variant::filled);
    if (!m_testingPrinter)
        test->setIcon(makeIcon(MaterialIcon::print, Qt::white, 18));
    test->setEnabled(m_selectedPrinter.has_value() && !m_testingPrinter);
    connect(test, &QPushButton::clicked, this, [this] { startDetached(testDesktopPrinter(), "[PrinterSection] teste"); });
    buttons->addWidget(test);
    if (m_testingPrinter)
        buttons->addWidget(new ProgressRing(20, 2, theme::primary, card));
    auto* settings = new QPushButton(makeIcon(MaterialIcon::openInNew, theme::primary, 18),
                                     m_l10n.desktopPrinterOpenWindowsSettings(), card);
    settings->setObjectName(QStringLiteral("printer-section-open-settings"));
    settings->setProperty(variant::property, variant::outlined);
    connect(settings, &QPushButton::clicked, this, [this] { startDetached(openPrinterSettings(), "[PrinterSection] configuracoes"); });
    buttons->addWidget(settings);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return card;
}

// Edits m_receipt.paperWidth between 20 and 48 characters. Desktop gets the slider and a count;
// the thermal layout adds a width class, step buttons and presets. Nothing is stored until save().
QWidget* PrinterSection::widthCard(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(printerLabel(m_l10n.uiLarguraPapel(), box, textRole::subtitle));
    if (!m_desktop) {
        auto* help = printerLabel(m_l10n.uiAjusteLarguraImpressaoAdequarTamanhoPapelSuaImpressora(), box, textRole::caption);
        help->setWordWrap(true);
        column->addWidget(help);
    }
    auto* row = new QHBoxLayout();
    auto* value = printerLabel(m_l10n.uiCaracteres(m_receipt.paperWidth), box, textRole::body);
    value->setObjectName(QStringLiteral("printer-section-width-label"));
    // Created for desktop too, only hidden, so showWidth can write to both labels without asking
    // which layout is in use.
    auto* widthClass = printerLabel(paperWidthClassText(paperWidthClass(m_receipt.paperWidth), m_l10n), box, textRole::caption);
    widthClass->setObjectName(QStringLiteral("printer-section-width-class"));
    widthClass->setVisible(!m_desktop);
    auto* values = new QVBoxLayout();
    values->setSpacing(0);
    values->addWidget(value);
    values->addWidget(widthClass);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(QStringLiteral("printer-section-width"));
    slider->setRange(20, 48);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // The slider is clamped, not the setting, and valueChanged is not connected yet. A stored
    // width of 60 puts the handle at 48 while m_receipt and the label keep 60 until the user
    // changes the width.
    slider->setValue(std::clamp(m_receipt.paperWidth, 20, 48));
    const auto showWidth = [this, value, widthClass] {
        value->setText(m_l10n.uiCaracteres(m_receipt.paperWidth));
        widthClass->setText(paperWidthClassText(paperWidthClass(m_receipt.paperWidth), m_l10n));
    };
    // Updates the two labels in place. A render() here would replace the slider while it is being
    // dragged.
    connect(slider, &QSlider::valueChanged, this, [this, showWidth](int v) {
        m_receipt.paperWidth = v;
        showWidth();
    });
    if (m_desktop) {
        row->addWidget(slider, 1);
        row->addLayout(values);
    } else {
        row->addLayout(values, 1);
        // The reference captures are fine because stepper is only called within this method. The
        // click handler runs later, so it copies delta and captures nothing else but this.
        const auto stepper = [&](const QString& name, MaterialIcon icon, const QString& tip, int delta, bool enabled) {
            auto* b = new QToolButton(box);
            b->setObjectName(name);
            b->setIcon(makeIcon(icon, theme::onSurface, 20));
            b->setToolTip(tip);
            b->setProperty(variant::property, variant::icon);
            b->setEnabled(enabled);
            connect(b, &QToolButton::clicked, this, [this, delta] {
                // The clamp is needed besides the enabled state, which dates from the last render:
                // after the slider has been moved to 48 the plus button may still be enabled, and
                // 48 + 1 comes back as 48.
                m_receipt.paperWidth = std::clamp(m_receipt.paperWidth + delta, 20, 48);
                QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
            });
            row->addWidget(b);
        };
        stepper(QStringLiteral("printer-section-width-down"), MaterialIcon::remove, m_l10n.uiDiminuir(), -1,
                m_receipt.paperWidth > 20);
        stepper(QStringLiteral("printer-section-width-up"), MaterialIcon::add, m_l10n.uiAumentar(), 1,
                m_receipt.paperWidth < 48);
    }
    column->addLayout(row);
    if (!m_desktop) {
        column->addWidget(slider);
        auto* presets = new QHBoxLayout();
        const std::pair<int, QString> choices[] = {
            {24, m_l10n.uiValue58mm24()}, {30, m_l10n.uiValue80mm30()}, {42, m_l10n.uiValue80mm42()}};
        for (const auto& [width, label] : choices) {
            auto* b = new QPushButton(label, box);
            b->setObjectName(QStringLiteral("printer-section-preset-%1").arg(width));
            b->setProperty(variant::property, variant::outlined);
            // A preset only sets the width; the render that follows moves the slider and refreshes
            // the labels and step buttons. The width is copied into the handler, since the array
            // is gone by the time of a click.
            connect(b, &QPushButton::clicked, this, [this, width] {
                m_receipt.paperWidth = width;
                QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
            });
            presets->addWidget(b);
        }
        column->addLayout(presets);
    }
    return box;
}

// Edits m_receipt for both layouts. Switches render, because they add or remove fields; text
// fields only write their member, because a render on each keystroke would replace the field and
// lose the cursor.
QWidget* PrinterSection::receiptCard(QWidget* parent)
{
    auto* card = printerSurface(QStringLiteral("printer-section-receipt-card"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    if (m_desktop) {
        auto* heading = new QHBoxLayout();
        heading->addWidget(printerIconBadge(MaterialIcon::receiptLong, card));
        heading->addWidget(printerLabel(m_l10n.desktopReceiptSettings(), card, textRole::subtitle), 1);
        column->addLayout(heading);
        auto* description = printerLabel(m_l10n.desktopReceiptSettingsDescription(), card, textRole::caption);
        description->setWordWrap(true);
        column->addWidget(description);
    }
    column->addWidget(widthCard(card));
    const auto rerender = [this] { QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection); };

    auto* legal = printerSwitch(QStringLiteral("printer-section-legal"), m_l10n.uiObservacaoLegal(), m_receipt.legalEnabled, card);
    connect(legal, &QCheckBox::toggled, this, [this, rerender](bool on) {
        m_receipt.legalEnabled = on;
        rerender();
    });
    column->addWidget(legal);
    // Switching the note off removes its field but leaves legalText in m_receipt, so the text is
    // back when it is switched on again.
    if (m_receipt.legalEnabled) {
        if (!m_desktop)
            column->addWidget(printerLabel(m_l10n.uiTextoObservacao(), card, textRole::caption));
        auto* text = printerEdit(QStringLiteral("printer-section-legal-text"), m_receipt.legalText,
                                 m_l10n.uiExDocumentoSemValorFiscal(), card);
        connect(text, &QLineEdit::textChanged, this, [this](const QString& t) { m_receipt.legalText = t; });
        column->addWidget(text);
    }

    auto* footer = printerSwitch(QStringLiteral("printer-section-footer"), m_l10n.uiRodapePersonalizado(),
                                 m_receipt.footerEnabled, card);
    connect(footer, &QCheckBox::toggled, this, [this, rerender](bool on) {
        m_receipt.footerEnabled = on;
        rerender();
    });
    column->addWidget(footer);
    if (m_receipt.footerEnabled) {
        // The desktop card edits only the first phrase; the others are written back as loaded.
        const bool rotate = !m_desktop && m_receipt.footerRotate;
        // The rotation switch is offered once there is a second or third phrase to rotate to. With
        // footer2 filled and rotation on, the thermal card shows three fields; with rotation off,
        // one.
        if (!m_desktop && (!m_receipt.footer2.isEmpty() || !m_receipt.footer3.isEmpty())) {
            auto* rotation = printerSwitch(QStringLiteral("printer-section-footer-rotate"), m_l10n.uiAlternarFrases(),
                                           m_receipt.footerRotate, card);
            connect(rotation, &QCheckBox::toggled, this, [this, rerender](bool on) {
                m_receipt.footerRotate = on;
                rerender();
            });
            column->addWidget(rotation);
        }
        if (!m_desktop)
            column->addWidget(printerLabel(rotate ? m_l10n.uiFooterPhrase1() : m_l10n.uiFooterPhrasePrincipal(), card,
                                           textRole::caption));
        auto* first = printerEdit(QStringLiteral("printer-section-footer1"), m_receipt.footer1,
                                  m_desktop ? m_l10n.uiFooterPhrasePrincipal() : QString(), card);
        connect(first, &QLineEdit::textChanged, this, [this](const QString& t) { m_receipt.footer1 = t; });
        column->addWidget(first);
        if (rotate) {
            column->addWidget(printerLabel(m_l10n.uiFrase2Opcional(), card, textRole::caption));
            auto* second = printerEdit(QStringLiteral("printer-section-footer2"), m_receipt.footer2, {}, card);
            connect(second, &QLineEdit::textChanged, this, [this](const QString& t) { m_receipt.footer2 = t; });
            column->addWidget(second);
            column->addWidget(printerLabel(m_l10n.uiFrase3Opcional(), card, textRole::caption));
            auto* third = printerEdit(QStringLiteral("printer-section-footer3"), m_receipt.footer3, {}, card);
            connect(third, &QLineEdit::textChanged, this, [this](const QString& t) { m_receipt.footer3 = t; });
            column->addWidget(third);
        }
    }

    auto* save = new QPushButton(m_saving ? m_l10n.savingInProgress() : m_l10n.uiSalvarConfiguracoes(), card);
    save->setObjectName(QStringLiteral("printer-section-save"));
    save->setProperty(variant::property, variant::filled);
    save->setMinimumHeight(42);
    save->setEnabled(!m_saving);
    // The class name is spelled out because the local button called save hides the method inside
    // this function.
    connect(save, &QPushButton::clicked, this,
            [this] { QMetaObject::invokeMethod(this, [this] { PrinterSection::save(); }, Qt::QueuedConnection); });
    column->addWidget(save);
    column->addStretch(1);
    return card;
}

// The model and the queue are two separate choices here: a model click only moves m_model and is
// stored by save(), while the queue is stored by savePrinter().
QWidget* PrinterSection::thermalPrinterCard(QWidget* parent)
{
    auto* card = printerSurface(QStringLiteral("printer-section-device-card"), parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(10);
    auto* heading = new QHBoxLayout();
    heading->addWidget(printerIconBadge(MaterialIcon::print, card));
    heading->addWidget(printerLabel(m_l10n.printerSectionTitle(), card, textRole::title), 1);
    column->addLayout(heading);

    column->addWidget(printerLabel(m_l10n.uiModeloImpressora(), card, textRole::subtitle));
    for (const PrinterModel& model : printerModels()) {
        const bool chosen = m_model->id == model.id;
        auto* row = new QPushButton(card);
        row->setObjectName(QStringLiteral("printer-section-model-") + model.id);
        row->setCheckable(true);
        // A click toggles a checkable button by itself, so clicking the chosen model would uncheck
        // it. The render after the click sets the mark again from m_model.
        row->setChecked(chosen);
        row->setMinimumHeight(52);
        row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: 10px;"
                                          " background: %2; padding: 4px 12px; }")
                               .arg(chosen ? theme::primary.name() : theme::border.name(),
                                    chosen ? theme::badgeBackground.name() : QStringLiteral("white")));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 4, 12, 4);
        h->addWidget(printerLabel(model.icon, row, textRole::title));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(printerLabel(model.displayName(m_l10n), row, textRole::subtitle));
        texts->addWidget(printerLabel(model.displayDescription(m_l10n), row, textRole::caption));
        h->addLayout(texts, 1);
        if (chosen)
            h->addWidget(new IconLabel(MaterialIcon::checkCircle, 22, theme::primary, row));
        // The address of the list entry is kept, not of a copy, as m_model goes on pointing to it
        // after this loop.
        const PrinterModel* target = &model;
        connect(row, &QPushButton::clicked, this, [this, target] {
            m_model = target;
            QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
        });
        column->addWidget(row);
    }

    column->addWidget(printerLabel(m_l10n.desktopPrinterSelectedLabel(), card, textRole::subtitle));
    auto* printerRow = new QHBoxLayout();
    auto* queues = printerChoice(card);
    // Replaces the text set by printerChoice(): when queues exist but none is selected, the user
    // is asked to select one instead of being told that none is installed.
    queues->setPlaceholderText(m_printers.isEmpty() ? m_l10n.desktopPrinterNoInstalled() : m_l10n.uiSelecioneImpressora());
    connect(queues, &QComboBox::activated, this, [this](int index) {
        QMetaObject::invokeMethod(this, [this, index] { pickThermalPrinter(index); }, Qt::QueuedConnection);
    });
    printerRow->addWidget(queues, 1);
    if (m_loadingPrinters)
        printerRow->addWidget(new ProgressRing(20, 2, theme::primary, card));
    auto* scan = new QToolButton(card);
    scan->setObjectName(QStringLiteral("printer-section-refresh"));
    scan->setIcon(makeIcon(MaterialIcon::refresh, theme::onSurface, 20));
    scan->setToolTip(m_l10n.refreshDevices());
    scan->setProperty(variant::property, variant::icon);
    scan->setEnabled(!m_loadingPrinters);
    connect(scan, &QToolButton::clicked, this, [this] { startDetached(loadDesktopPrinters(), "[PrinterSection] atualizar"); });
    printerRow->addWidget(scan);
    column->addLayout(printerRow);
    if (m_printers.isEmpty() && !m_loadingPrinters) {
        auto* hint = printerLabel(m_l10n.desktopPrinterNoInstalledHint(), card, textRole::caption);
        hint->setObjectName(QStringLiteral("printer-section-no-printer-hint"));
        hint->setWordWrap(true);
        column->addWidget(hint);
    }
    auto* buttons = new QHBoxLayout();
    auto* saveDevice = new QPushButton(m_l10n.uiSalvarPadrao(), card);
    saveDevice->setObjectName(QStringLiteral("printer-section-save-device"));
    saveDevice->setProperty(variant::property, variant::outlined);
    saveDevice->setEnabled(m_selectedPrinter.has_value());
    // Called directly, without the queue, since savePrinter() does not rebuild the content this
    // button belongs to.
    connect(saveDevice, &QPushButton::clicked, this, [this] { savePrinter(); });
    auto* test = new QPushButton(m_l10n.uiTestar(), card);
    test->setObjectName(QStringLiteral("printer-section-test"));
    test->setProperty(variant::property, variant::filled);
    test->setEnabled(!m_testing && m_selectedPrinter.has_value());
    connect(test, &QPushButton::clicked, this, [this] { startDetached(testPrint(), "[PrinterSection] teste"); });
    buttons->addWidget(saveDevice, 1);
    buttons->addWidget(test, 1);
    if (m_testing)
        buttons->addWidget(new ProgressRing(20, 2, theme::primary, card));
    column->addLayout(buttons);
    return card;
}

// Rebuilds everything from the members, so any state a widget should keep has to be in a member
// before this runs. Focus and cursor position do not survive it.
void PrinterSection::render()
{
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (m_desktop) {
        m_content->setMaximumWidth(1160);
        column->addWidget(printerLabel(m_l10n.printerSectionTitle(), m_content, textRole::headline));
        auto* subtitle = printerLabel(m_l10n.desktopPrinterSubtitle(), m_content, textRole::caption);
        subtitle->setWordWrap(true);
        column->addWidget(subtitle);
        m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
        m_cards->setSpacing(16);
        // The cards share the row 6 to 5. At the full 1160 pixels, less 16 of spacing, that is
        // roughly 624 and 520.
        m_cards->addWidget(desktopPrinterCard(m_content), 6);
        m_cards->addWidget(receiptCard(m_content), 5);
        column->addLayout(m_cards);
        // The new row starts out side by side whatever the width, and no resize event need follow
        // a render, so the direction is set here as well.
        placeCards();
    } else {
        // The old row is about to be deleted with the old content; null makes placeCards() do
        // nothing in this layout.
        m_cards = nullptr;
        column->addWidget(thermalPrinterCard(m_content));
        column->addWidget(receiptCard(m_content));
        auto* logs = new QPushButton(m_content);
        logs->setObjectName(QStringLiteral("printer-section-logs"));
        logs->setMinimumHeight(56);
        logs->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-top: 1px solid %1;"
                                           " background: transparent; }")
                                .arg(theme::border.name()));
        auto* h = new QHBoxLayout(logs);
        h->setContentsMargins(12, 6, 12, 6);
        h->addWidget(new IconLabel(MaterialIcon::history, 22, theme::primary, logs));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(printerLabel(m_l10n.uiLogsImpressao(), logs, textRole::subtitle));
        texts->addWidget(printerLabel(m_l10n.uiHistoricoSucessosFalhas(), logs, textRole::caption));
        h->addLayout(texts, 1);
        h->addWidget(new IconLabel(MaterialIcon::chevronRight, 22, theme::mutedText, logs));
        connect(logs, &QPushButton::clicked, this, [this] {
            if (m_deps.openLogs) {
                m_deps.openLogs(this);
                return;
            }
            PrintLogsScreenDeps logDeps;
            // Only the print dependencies are handed on, possibly empty; the remaining members
            // keep their defaults. With no replay set, the log screen reprints legacy orders only.
            logDeps.printing = m_deps.printing;
            startDetached(PrintLogsScreen::open(this, m_l10n, std::move(logDeps)), "[PrinterSection] logs");
        });
        column->addWidget(logs);
    }
    column->addStretch(1);
}

// Puts the cards side by side from kWideBreakpoint upwards and stacks them below it. It measures
// the section itself, not the content, whose width is capped at 1160.
void PrinterSection::placeCards()
{
    if (m_cards)
        m_cards->setDirection(width() >= kWideBreakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void PrinterSection::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeCards();
}

} // namespace mesavo::ui
