/*
 * Builds the system page of the settings: language and currency, order switches, how long closed
 * orders stay listed, the version, a rating card and the data resets. A notification from the app
 * state queues a rebuild, which drops the whole content and builds the desktop or the list layout
 * anew from the current state. The blocks therefore read their values while being built and write
 * a user's choice straight back to the state. Work that has to wait runs in detached coroutines,
 * which hold the section through a QPointer because it can be gone when they resume. Resizing
 * builds nothing; it only turns the rows recorded by the last build.
 */
#include "settings/sections/system_config_section.h"

#include "cloud/url_launcher.h"
#include "kit/card.h"
#include "kit/desktop_theme.h"
#include "kit/desktop_url_launcher.h"
#include "kit/detached_task.h"
#include "kit/dialog_result.h"
#include "kit/icon_label.h"
#include "kit/page_navigator.h"
#include "kit/rounded_dialog.h"
#include "kit/snackbar.h"
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_lookup.h"
#include "models/localization_preferences.h"
#include "reports/common/report_widgets.h"
#include "settings/version_notes/version_notes_screen.h"
#include "settings/settings_grid.h"
#include "shell/desktop_scope.h"
#include "state/app_state.h"
#include "support/usage/app_review_prompt_service.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace mesavo::ui {

namespace system_section_detail {

const QColor kSysInk{0x2B, 0x23, 0x20};
const QColor kSysMuted{0x73, 0x73, 0x73};
const QColor kSysAccent{0x54, 0x6E, 0x7A};
// The red of what erases data: the danger panel's heading, its buttons, and the icon and confirm
// of the reset dialog.
const QColor kDanger{0xC6, 0x28, 0x28};

QLabel* sysLabel(const QString& text, int size, int weight, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* label = reportLabel(text, size, weight, color, parent);
    // Left to itself, QLabel guesses from the content whether a text is rich. Plain format shows a
    // text with angle brackets exactly as it is written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QFrame* sysPanel(QWidget* parent, const QString& name)
{
    auto* panel = settingsPanel(parent, name, 18, 14);
    // layout() returns a plain QLayout and the cast is unchecked, so it relies on settingsPanel
    // having installed a QVBoxLayout. The blocks that fill a panel repeat this cast; another kind
    // of layout there would break them as well.
    static_cast<QVBoxLayout*>(panel->layout())->setSpacing(10);
    return panel;
}

// The icon square keeps its size and the texts take the remaining width, within which the second
// one wraps. An empty text adds no label, so the title stands without a blank row under it.
QWidget* panelHeading(MaterialIcon icon, const QString& title, const QString& text, const QColor& color, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(reportIconSquare(icon, color, 38, 22, 0.10, box, 10), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(sysLabel(title, 15, 800, kSysInk, box));
    if (!text.isEmpty())
        texts->addWidget(sysLabel(text, 12, 400, kSysMuted, box, true));
    row->addLayout(texts, 1);
    return box;
}

QComboBox* sysCombo(const QString& name, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumHeight(40);
    // With this policy the width hint comes from the minimum contents length, 8 characters here,
    // and not from the longest entry. A long currency name then cannot push its panel wider.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    return combo;
}

// The filled look belongs to the full reset and to the dialog's confirm; the two partial resets
// use the outlined one. The icon follows: white on the red fill, red on white.
QPushButton* dangerButton(const QString& name, const QString& text, MaterialIcon icon, bool filled, QWidget* parent)
{
    // "Vendas & Caixas": an ampersand is text here, not a shortcut mark.
    auto* button = new QPushButton(QString(text).replace(u'&', QStringLiteral("&&")), parent);
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, filled ? Qt::white : kDanger, 18));
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    // The outlined style names %1 twice. One arg() call is enough, since it replaces each
    // occurrence of the marker, giving #c62828 to both the text and the border.
    if (filled)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                             " padding: 0 16px; font-weight: 700; }")
                                  .arg(kDanger.name()));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 10px;"
                                             " padding: 0 14px; font-weight: 600; }")
                                  .arg(kDanger.name()));
    return button;
}

// The reset question: the scope's icon on a light red square, its title and message, the notice that it
// cannot be undone, cancel and a red confirm.
class ResetDataDialog : public RoundedDialog {
public:
    // The texts are title, message and confirm label, in the order resetTexts returns them.
    // value() yields an empty string for an index past the end, where operator[] would require the
    // entry to exist.
    ResetDataDialog(MaterialIcon icon, const QStringList& texts, const QString& cancelLabel, const QString& notice, QWidget* parent)
        : RoundedDialog(Frame{16}, parent)
    {
        setObjectName(QStringLiteral("system-reset-dialog"));
        setModal(true);
        setFixedWidth(440);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(12);
        column->addWidget(reportIconSquare(icon, kDanger, 56, 32, 0.10, this, 14), 0, Qt::AlignLeft);
        auto* title = sysLabel(texts.value(0), 18, 800, kSysInk, this, true);
        title->setObjectName(QStringLiteral("system-reset-title"));
        column->addWidget(title);
        column->addWidget(sysLabel(texts.value(1), 13, 400, QColor(0x4A, 0x52, 0x57), this, true));
        auto* warn = new QFrame(this);
        warn->setObjectName(QStringLiteral("system-reset-notice"));
        // The object name in the selector matters: QLabel is a QFrame too, so a bare QFrame rule
        // would also give the labels inside the orange background and the rounded corners.
        warn->setStyleSheet(QStringLiteral("QFrame#system-reset-notice { background: #FFF3E0; border-radius: 10px; }"));
        auto* warnRow = new QHBoxLayout(warn);
        warnRow->setContentsMargins(12, 10, 12, 10);
        warnRow->addWidget(new IconLabel(MaterialIcon::warning, 18, QColor(0xE6, 0x51, 0x00), warn));
        warnRow->addWidget(sysLabel(notice, 12, 600, QColor(0xE6, 0x51, 0x00), warn, true), 1);
        column->addWidget(warn);
        column->addSpacing(6);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        auto* cancel = new QPushButton(cancelLabel, this);
        cancel->setObjectName(QStringLiteral("system-reset-cancel"));
        cancel->setProperty(variant::property, variant::text);
        auto* confirm = dangerButton(QStringLiteral("system-reset-confirm"), texts.value(2), MaterialIcon::deleteForever, true, this);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        // The buttons only end the dialog with a result. Nothing is deleted here;
        // showClearDataDialog waits for that result and acts on it.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace system_section_detail

using namespace system_section_detail;

SystemConfigSection::SystemConfigSection(const SettingsSectionContext& context, QWidget* parent, Deps deps)
    : QFrame(parent), m_context(context), m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("system-section"));
    // Filled in before the first rebuild, so that loadVersion and openVersionNotes can call the
    // loader without a check. The other dependency, openStoreListing, may stay empty and is tested
    // where it is used.
    if (!m_deps.versionLoader)
        m_deps.versionLoader = settings::buildVersionLoader();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    // Several notifications in a row cost one rebuild: the first sets m_queued and the others
    // return until the queued call has run. The callback holds a QPointer, so it does nothing for
    // a section that is already gone.
    m_listener = m_context.scope.state.addListener([self = QPointer<SystemConfigSection>(this)] {
        if (!self || self->m_queued)
            return;
        self->m_queued = true;
        // Queued and not called directly, because the notification may come from the signal of a
        // combo or check box that the rebuild is about to replace. With the section as context
        // object, Qt drops the pending call if the section is destroyed first.
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (!self)
                    return;
                // Cleared before the rebuild, so that a notification arriving while it runs queues
                // another one and is not swallowed.
                self->m_queued = false;
                self->rebuild();
            },
            Qt::QueuedConnection);
    });
    rebuild();
}

// The state is still used here to take the listener out, so it has to outlive the section.
SystemConfigSection::~SystemConfigSection()
{
    m_context.scope.state.removeListener(m_listener);
}

// The first entry, without a code, is the automatic choice. The combo shows the list in this order
// and turns the picked index back into a code through it. A code added here also needs its name in
// languageLabel, or it would read as a second automatic entry.
const QList<std::optional<QString>>& SystemConfigSection::languageChoices()
{
    static const QList<std::optional<QString>> list{std::nullopt, QStringLiteral("pt_BR"), QStringLiteral("pt"),
                                                    QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr")};
    return list;
}

const QList<std::optional<QString>>& SystemConfigSection::currencyChoices()
{
    // Filled once, on the first call, by a lambda that is run on the spot. As with the languages,
    // no code comes first and means automatic, and a new code needs a matching label in
    // currencyLabel.
    static const QList<std::optional<QString>> list = [] {
        QList<std::optional<QString>> codes{std::nullopt};
        for (const char* code : {"BRL", "USD", "EUR", "MXN", "CLP", "COP", "PEN", "ARS", "AUD", "BOB", "CAD", "PHP", "NGN",
                                 "PYG", "KES", "UYU", "ZAR"})
            codes.append(QString::fromLatin1(code));
        return codes;
    }();
    return list;
}

// Values in hours, in the order the combo shows them; the picked index is looked up in this same
// list.
const QList<int>& SystemConfigSection::retentionChoices()
{
    static const QList<int> list{1, 2, 3, 4, 6, 8, 12, 24, 36, 48, 72};
    return list;
}

// The passed catalogue only supplies the word for automatic, which also stands in for a code that
// the table does not know. The names come from elsewhere: for "es" the Spanish catalogue is looked
// up and its own languageSpanish() is called, whatever language the page is in.
QString SystemConfigSection::languageLabel(const AppLocalizations& t, const std::optional<QString>& code)
{
    if (!code)
        return t.automatic();
    // Each language by its own name, as its own catalogue writes it: the same under every interface language.
    const std::pair<const char*, QString (AppLocalizations::*)() const> names[] = {
        {"pt_BR", &AppLocalizations::languagePortugueseBrazil}, {"pt", &AppLocalizations::languagePortuguese},
        {"en", &AppLocalizations::languageEnglish},             {"es", &AppLocalizations::languageSpanish},
        {"fr", &AppLocalizations::languageFrench},
    };
    for (const auto& [locale, name] : names)
        if (*code == QLatin1String(locale))
            return (*lookupAppLocalizations(AppLocale::fromName(*code)).*name)();
    return t.automatic();
}

QString SystemConfigSection::currencyLabel(const AppLocalizations& t, const std::optional<QString>& code)
{
    if (!code)
        return t.automatic();
    const QString c = *code;
    if (c == QStringLiteral("BRL")) {
        QString label = t.currencyBRL();
        // Swaps the first "BRL" in the translated label for the currency's symbol: were the symbol
        // R$, a label "Real (BRL)" would become "Real (R$)". If no symbol is known, the code
        // replaces itself, and a label without the code stays as it is.
        const auto at = label.indexOf(QStringLiteral("BRL"));
        if (at >= 0)
            label.replace(at, 3, LocalizationPreferences::currencySymbolForCode(c).value_or(c));
        return label;
    }
    const QList<std::pair<const char*, QString (AppLocalizations::*)() const>> others{
        {"USD", &AppLocalizations::currencyUSD}, {"EUR", &AppLocalizations::currencyEUR}, {"MXN", &AppLocalizations::currencyMXN},
        {"CLP", &AppLocalizations::currencyCLP}, {"COP", &AppLocalizations::currencyCOP}, {"PEN", &AppLocalizations::currencyPEN},
        {"ARS", &AppLocalizations::currencyARS}, {"AUD", &AppLocalizations::currencyAUD}, {"BOB", &AppLocalizations::currencyBOB},
        {"CAD", &AppLocalizations::currencyCAD}, {"PHP", &AppLocalizations::currencyPHP}, {"NGN", &AppLocalizations::currencyNGN},
        {"PYG", &AppLocalizations::currencyPYG}, {"KES", &AppLocalizations::currencyKES}, {"UYU", &AppLocalizations::currencyUYU},
        {"ZAR", &AppLocalizations::currencyZAR},
    };
    // The table pairs each code with a pointer to the catalogue method for its name, called on the
    // page's own catalogue. Unlike the languages, currencies are thus named in the interface
    // language.
    for (const auto& [name, message] : others)
        if (c == QLatin1String(name))
            return (t.*message)();
    return t.automatic();
}

// Gives title, message and confirm label, the order ResetDataDialog reads them in. A scope other
// than "sales_cash" and "menu" counts as everything, and resetSuccessText and showClearDataDialog
// fall back the same way. A new scope has to be added in all three, or it would ask for and carry
// out the full reset.
QStringList SystemConfigSection::resetTexts(const AppLocalizations& t, const QString& scope)
{
    if (scope == QStringLiteral("sales_cash"))
        return {t.uiLimparVendasCaixasQuestion(), t.uiIssoApagaraPedidosCaixasMantemCardapio(), t.uiLimparVendasCaixas()};
    if (scope == QStringLiteral("menu"))
        return {t.uiLimparCardapioQuestion(), t.uiIssoApagaraCategoriasProdutosMantemPedidosCaixas(), t.uiLimparCardapio()};
    return {t.uiLimparTodosDadosQuestion(), t.uiIssoApagaraDefinitivamenteCategoriasProdutosPedidosCaixasConfiguracoes(),
            t.uiLimparTudo()};
}

QString SystemConfigSection::resetSuccessText(const AppLocalizations& t, const QString& scope)
{
    if (scope == QStringLiteral("sales_cash"))
        return t.settingsResetSalesDone();
    if (scope == QStringLiteral("menu"))
        return t.settingsResetMenuDone();
    return t.settingsResetAllDone();
}

void SystemConfigSection::rebuild()
{
    // deleteLater leaves the old content alive as a child until the event loop gets to it, so that
    // a signal handler still running in one of its widgets can return. Hiding it and taking it out
    // of the layout at once keeps it from showing beside the new content.
    if (m_content) {
        m_content->hide();
        m_root->removeWidget(m_content);
        m_content->deleteLater();
    }
    // These rows belong to the old content and die with it. Each builder records only the rows it
    // has, the desktop one m_topRow, the list one m_dangerRow and perhaps m_reviewRow, so the rest
    // must be null for placeByWidth to pass over them.
    m_topRow = m_dangerRow = m_reviewRow = nullptr;
    m_content = m_context.desktopMode ? buildDesktop() : buildList();
    m_root->addWidget(m_content);
    // New rows start out left to right, and a rebuild need not bring a resize event, so the
    // directions are set here for the current width.
    placeByWidth();
}

void SystemConfigSection::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeByWidth();
}

// Decides by the width of the section, not of the window. The limits count as wide: at 900 the two
// top cards stand side by side, at 899 they are stacked.
void SystemConfigSection::placeByWidth()
{
    const int w = width();
    if (m_topRow)
        m_topRow->setDirection(w >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_dangerRow) {
        m_dangerRow->setDirection(w >= 300 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        // Side by side the menu button takes a third; it keeps at least its whole label, the wider one gives way.
        if (auto* menu = findChild<QPushButton*>(QStringLiteral("system-reset-menu")))
            menu->setMinimumWidth(menu->sizeHint().width());
    }
    if (m_reviewRow)
        m_reviewRow->setDirection(w >= 380 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QWidget* SystemConfigSection::localizationBlock(QWidget* parent, bool desktop)
{
    const auto& t = m_context.scope.l10n;
    auto& state = m_context.scope.state;
    auto* panel = sysPanel(parent, QStringLiteral("system-localization"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    layout->addWidget(panelHeading(MaterialIcon::publicGlobe, t.localizationSettings(), t.localizationSettingsDescription(),
                                   kSysAccent, panel));
    QPointer<SystemConfigSection> self(this);
    // Adds a caption and its combo to the panel. The text callback runs only while the entries are
    // filled in, so it may hold references to locals. The choose callback lives on in the
    // connection, which is why the callers give it a QPointer to the section.
    auto field = [&](const QString& name, MaterialIcon icon, const QString& label, const QList<std::optional<QString>>& choices,
                     const std::optional<QString>& current, std::function<QString(const std::optional<QString>&)> text,
                     std::function<void(std::optional<QString>)> choose) {
        layout->addSpacing(4);
        auto* caption = new QHBoxLayout();
        caption->setSpacing(6);
        caption->addWidget(new IconLabel(icon, 16, kSysMuted, panel));
        caption->addWidget(sysLabel(label, 12, 600, kSysMuted, panel), 1);
        layout->addLayout(caption);
        auto* combo = sysCombo(name, panel);
        // Stays -1 when the saved code is not among the choices. The combo then shows no
        // selection, and no wrong entry passes for the saved one.
        int selected = -1;
        for (int i = 0; i < choices.size(); ++i) {
            combo->addItem(text(choices[i]));
            if (choices[i] == current)
                selected = i;
        }
        combo->setCurrentIndex(selected);
        // activated fires only when the user picks an entry, not on setCurrentIndex, so building
        // the page never writes to the state. Picking the entry that is already current fires too
        // and calls choose again. The list is captured by value because the connection outlasts
        // this call.
        connect(combo, &QComboBox::activated, this, [choices, choose](int index) {
            if (index >= 0 && index < choices.size())
                choose(choices[index]);
        });
        layout->addWidget(combo);
    };
    const auto& l10n = t;
    field(QStringLiteral("system-language"), MaterialIcon::translate, t.appLanguage(), languageChoices(), state.appLocaleCode(),
          [&l10n](const std::optional<QString>& c) { return languageLabel(l10n, c); },
          [self](std::optional<QString> code) {
              if (!self)
                  return;
              auto task = self->setLocale(std::move(code));
              startDetached(std::move(task), "interface language");
          });
    field(QStringLiteral("system-currency"), MaterialIcon::payments, t.businessCurrency(), currencyChoices(),
          state.businessCurrencyCode(), [&l10n](const std::optional<QString>& c) { return currencyLabel(l10n, c); },
          [self](std::optional<QString> code) {
              if (!self)
                  return;
              auto task = self->setCurrency(std::move(code));
              startDetached(std::move(task), "business currency");
          });
    Q_UNUSED(desktop);
    return panel;
}

QWidget* SystemConfigSection::toggleRow(const QString& name, MaterialIcon icon, const QString& title, const QString& text,
                                        bool value, std::function<void(bool)> change, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(new IconLabel(icon, 20, kSysAccent, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(sysLabel(title, 14, 700, kSysInk, row, true));
    texts->addWidget(sysLabel(text, 12, 400, kSysMuted, row, true));
    line->addLayout(texts, 1);
    auto* box = new QCheckBox(row);
    box->setObjectName(name);
    // Set before the connection below is made. The other way round, a box that starts out checked
    // would emit toggled and report its own starting value to the state as a change.
    box->setChecked(value);
    box->setCursor(Qt::PointingHandCursor);
    // change receives the new value of the box. It is called without a check for the section,
    // which holds because the callers capture a pointer to the app state and nothing of the page.
    connect(box, &QCheckBox::toggled, this, [change](bool on) { change(on); });
    line->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

QWidget* SystemConfigSection::retentionBlock(QWidget* parent)
{
    const auto& t = m_context.scope.l10n;
    auto& state = m_context.scope.state;
    auto* panel = sysPanel(parent, QStringLiteral("system-retention-panel"));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(new IconLabel(MaterialIcon::history, 20, kSysAccent, panel), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(sysLabel(t.uiRetencaoPedidosFechados(), 14, 700, kSysInk, panel, true));
    // Read once per build for both the sentence and the combo's selection. The handler below
    // changes only the state, so the sentence shows a new choice after the next rebuild.
    const int hours = state.closedOrdersRetentionHours();
    auto* line = sysLabel(t.uiMostrarFechadosUltimasHTelaPedidos(QString::number(hours)), 12, 400, kSysMuted, panel, true);
    line->setObjectName(QStringLiteral("system-retention-line"));
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto* combo = sysCombo(QStringLiteral("system-retention"), panel);
    combo->setMinimumContentsLength(4);
    // A saved value outside the list leaves the combo without a selection: with 5 hours the
    // sentence says 5, but the list goes from 4 to 6 and nothing matches.
    int selected = -1;
    for (int i = 0; i < retentionChoices().size(); ++i) {
        combo->addItem(t.uiH(retentionChoices()[i]));
        if (retentionChoices()[i] == hours)
            selected = i;
    }
    combo->setCurrentIndex(selected);
    AppState* s = &state;
    connect(combo, &QComboBox::activated, this, [s](int index) {
        if (index >= 0 && index < retentionChoices().size())
            s->setClosedOrdersRetentionHours(retentionChoices()[index]);
    });
    row->addWidget(combo, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(row);
    return panel;
}

QWidget* SystemConfigSection::versionBlock(QWidget* parent, bool desktop)
{
    const auto& t = m_context.scope.l10n;
    auto* panel = sysPanel(parent, QStringLiteral("system-version"));
    auto* layout = static_cast<QVBoxLayout*>(panel->layout());
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(reportIconSquare(desktop ? MaterialIcon::desktopWindows : MaterialIcon::info, kSysAccent, 38, 22, 0.10, panel, 10),
                   0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(sysLabel(t.uiVersaoAplicativo(), 15, 800, kSysInk, panel));
    // Stands in the version line until the loader has answered, and stays there if it comes back
    // with nothing.
    const QString waiting = desktop ? QStringLiteral("...") : t.loading();
    auto* line = sysLabel(m_version ? m_version->line() : waiting, 13, 600, kSysMuted, panel);
    line->setObjectName(QStringLiteral("system-version-line"));
    texts->addWidget(line);
    if (!desktop)
        texts->addWidget(sysLabel(t.uiVejaNovidadesDestaVersaoHistoricoRecenteApp(), 12, 400, kSysMuted, panel, true));
    row->addLayout(texts, 1);
    auto* notes = new QPushButton(makeIcon(MaterialIcon::article, theme::primary, 18), t.uiVerNovidadesVersao(), panel);
    notes->setObjectName(QStringLiteral("system-version-notes"));
    notes->setProperty(variant::property, variant::outlined);
    notes->setCursor(Qt::PointingHandCursor);
    QPointer<SystemConfigSection> self(this);
    connect(notes, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->openVersionNotes();
        startDetached(std::move(task), "release notes");
    });
    if (desktop) {
        row->addWidget(notes, 0, Qt::AlignVCenter);
        layout->addLayout(row);
    } else {
        layout->addLayout(row);
        layout->addWidget(notes, 0, Qt::AlignLeft);
    }
    // A version once loaded is kept in m_version, so later rebuilds show it straight away. Until
    // then each build starts a load of its own, which also means that a load without a result is
    // tried again at the next rebuild.
    if (!m_version) {
        auto task = loadVersion(line);
        startDetached(std::move(task), "version line");
    }
    return panel;
}

// The label comes as a QPointer because a rebuild can delete it while the loader is still working.
// The version is stored even then; the content built in the meantime has started its own load for
// its own label.
QCoro::Task<> SystemConfigSection::loadVersion(QPointer<QLabel> line)
{
    // Taken before the first suspension. After the co_await the section may have been destroyed,
    // so from there on its members are reached only through this pointer, once it has been tested.
    QPointer<SystemConfigSection> self(this);
    auto task = m_deps.versionLoader();
    const auto info = co_await std::move(task);
    if (!self || !info)
        co_return;
    self->m_version = info;
    if (line)
        line->setText(info->line());
}

QWidget* SystemConfigSection::dangerZone(QWidget* parent, bool desktop)
{
    const auto& t = m_context.scope.l10n;
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("system-danger"));
    panel->setStyleSheet(QStringLiteral("QFrame#system-danger { background: #FFF6F5; border: 1px solid #F3C6C2; border-radius: 14px; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);
    layout->addWidget(panelHeading(MaterialIcon::warning, t.uiZonaPerigo(), t.uiEstaAcaoIraApagarDefinitivamenteTodosDadosAplicativo(),
                                   kDanger, panel));
    QPointer<SystemConfigSection> self(this);
    // Ties a button to a reset scope. The handler copies the scope name and the guarded pointer,
    // since both locals are gone by the time of a click, and the button as context ends the
    // connection along with itself.
    auto wire = [self](QPushButton* button, const QString& scope) {
        QObject::connect(button, &QPushButton::clicked, button, [self, scope] {
            if (!self)
                return;
            auto task = self->showClearDataDialog(scope);
            startDetached(std::move(task), "data reset");
        });
    };
    auto* sales = dangerButton(QStringLiteral("system-reset-sales_cash"), t.uiVendasCaixas(), MaterialIcon::pointOfSale, false, panel);
    auto* menu = dangerButton(QStringLiteral("system-reset-menu"), t.menu(), MaterialIcon::restaurantMenu, false, panel);
    auto* all = dangerButton(QStringLiteral("system-reset-all"), t.uiLimparTodosDados(), MaterialIcon::deleteForever, true, panel);
    wire(sales, QStringLiteral("sales_cash"));
    wire(menu, QStringLiteral("menu"));
    wire(all, QStringLiteral("all"));
    // On the desktop the three buttons share a row, and the stretch at its end keeps them at their
    // own widths on the left. In the list the two partial resets share a row and the full reset
    // lies below them across the panel.
    if (desktop) {
        auto* row = new QHBoxLayout();
        row->setSpacing(10);
        row->addWidget(sales);
        row->addWidget(menu);
        row->addWidget(all);
        row->addStretch(1);
        layout->addLayout(row);
    } else {
        // Only this row is recorded, so placeByWidth leaves the desktop one alone. The stretches
        // split it two to one: of a row 308 wide, 8 go to the gap and the buttons get 200 and 100,
        // as far as their minimum widths allow.
        m_dangerRow = new QBoxLayout(QBoxLayout::LeftToRight);
        m_dangerRow->setSpacing(8);
        m_dangerRow->addWidget(sales, 2);
        m_dangerRow->addWidget(menu, 1);
        layout->addLayout(m_dangerRow);
        layout->addWidget(all);
    }
    return panel;
}

// Called by buildList only, and only where a store page can be opened. Without the card
// m_reviewRow stays null.
QWidget* SystemConfigSection::reviewCard(QWidget* parent)
{
    const auto& t = m_context.scope.l10n;
    auto* panel = sysPanel(parent, QStringLiteral("system-review-card"));
    m_reviewRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_reviewRow->setSpacing(12);
    m_reviewRow->addWidget(panelHeading(MaterialIcon::starRate, t.uiSobreApp(), t.uiGostandoMesavoDeixeSuaAvaliacaoPlayStore(),
                                        QColor(0xF9, 0xA8, 0x25), panel),
                           1);
    auto* rate = new QPushButton(makeIcon(MaterialIcon::openInNew, theme::primary, 18), t.uiAvaliar(), panel);
    rate->setObjectName(QStringLiteral("system-review"));
    rate->setProperty(variant::property, variant::outlined);
    QPointer<SystemConfigSection> self(this);
    connect(rate, &QPushButton::clicked, this, [self] {
        if (!self)
            return;
        auto task = self->openStoreReview();
        startDetached(std::move(task), "store review");
    });
    m_reviewRow->addWidget(rate);
    static_cast<QVBoxLayout*>(panel->layout())->addLayout(m_reviewRow);
    return panel;
}

QWidget* SystemConfigSection::buildDesktop()
{
    const auto& t = m_context.scope.l10n;
    auto& state = m_context.scope.state;
    auto* page = new QWidget(this);
    page->setMaximumWidth(1120);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // Both cards are added with stretch 1 and share the width evenly: at 900, the narrowest width
    // that sets them side by side, each gets (900 - 14) / 2 = 443 if its content fits.
    m_topRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_topRow->setSpacing(14);
    m_topRow->addWidget(localizationBlock(page, true), 1);
    auto* reminders = makeCashReminderCard(m_context, page);
    // Keeps a name that the card brought along and fills one in only when it is empty.
    reminders->setObjectName(reminders->objectName().isEmpty() ? QStringLiteral("system-cash-reminders") : reminders->objectName());
    m_topRow->addWidget(reminders, 1);
    column->addLayout(m_topRow);

    column->addWidget(sysLabel(t.uiPreferenciasAvancadas(), 15, 800, kSysInk, page));
    auto* toggles = sysPanel(page, QStringLiteral("system-toggles"));
    auto* tl = static_cast<QVBoxLayout*>(toggles->layout());
    AppState* s = &state;
    tl->addWidget(toggleRow(QStringLiteral("system-allow-delete-open"), MaterialIcon::deleteOutline, t.uiPermitirExcluirPedidoAberto(),
                            t.uiExibeLixeiraPedidosAbertos(), state.allowDeleteOpenOrders(),
                            [s](bool on) { s->toggleAllowDeleteOpenOrders(on); }, toggles));
    tl->addWidget(makeDivider(toggles));
    tl->addWidget(toggleRow(QStringLiteral("system-allow-delete-closed"), MaterialIcon::deleteForever,
                            t.uiPermitirExcluirPedidoFechado(), t.uiExibeLixeiraPedidosFechados(), state.allowDeleteClosedOrders(),
                            [s](bool on) { s->toggleAllowDeleteClosedOrders(on); }, toggles));
    column->addWidget(toggles);
    column->addWidget(retentionBlock(page));
    column->addWidget(versionBlock(page, true));
    column->addWidget(dangerZone(page, true));
    column->addStretch(1);
    return page;
}

// Stacks everything in one column. Besides the arrangement it differs from the desktop page in two
// entries that exist only here: the switch that hides the cash screen and the rating card.
QWidget* SystemConfigSection::buildList()
{
    const auto& t = m_context.scope.l10n;
    auto& state = m_context.scope.state;
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout();
    head->setSpacing(10);
    head->addWidget(new IconLabel(MaterialIcon::settings, 22, kSysAccent, page));
    head->addWidget(sysLabel(t.uiSistema(), 17, 800, kSysInk, page), 1);
    column->addLayout(head);
    column->addWidget(localizationBlock(page, false));
    column->addWidget(makeCashReminderCard(m_context, page));
    column->addWidget(versionBlock(page, false));
    // Rating is offered only where it can open a store page.
    if (m_deps.openStoreListing || support::StoreListingLinks::fromConfig().offersManualListing())
        column->addWidget(reviewCard(page));
    column->addWidget(sysLabel(t.uiPreferenciasAvancadas(), 15, 800, kSysInk, page));
    auto* toggles = sysPanel(page, QStringLiteral("system-toggles"));
    auto* tl = static_cast<QVBoxLayout*>(toggles->layout());
    AppState* s = &state;
    tl->addWidget(toggleRow(QStringLiteral("system-hide-cash"), MaterialIcon::visibilityOff, t.uiOcultarTelaCaixa(),
                            t.uiRemoveAbaCaixaNavegacao(), state.hideCashScreen(), [s](bool on) { s->setHideCashScreen(on); }, toggles));
    tl->addWidget(toggleRow(QStringLiteral("system-allow-delete-open"), MaterialIcon::deleteOutline, t.uiPermitirExcluirPedidoAberto(),
                            t.uiExibeLixeiraPedidosAbertos(), state.allowDeleteOpenOrders(),
                            [s](bool on) { s->toggleAllowDeleteOpenOrders(on); }, toggles));
    tl->addWidget(toggleRow(QStringLiteral("system-allow-delete-closed"), MaterialIcon::deleteForever,
                            t.uiPermitirExcluirPedidoFechado(), t.uiExibeLixeiraPedidosFechados(), state.allowDeleteClosedOrders(),
                            [s](bool on) { s->toggleAllowDeleteClosedOrders(on); }, toggles));
    column->addWidget(toggles);
    column->addWidget(sysLabel(t.uiRetencaoDados(), 15, 800, kSysInk, page));
    column->addWidget(retentionBlock(page));
    column->addWidget(dangerZone(page, false));
    // Taller than its cards, the page keeps them together at the top.
    column->addStretch(1);
    return page;
}

QCoro::Task<> SystemConfigSection::setLocale(std::optional<QString> code)
{
    QPointer<SystemConfigSection> self(this);
    // The text is fetched before the switch, so the confirmation reads in the language the page
    // had when the choice was made.
    const auto message = m_context.scope.l10n.languageUpdated();
    auto task = m_context.scope.state.setAppLocaleCode(std::move(code));
    co_await std::move(task);
    // Reached once the state call has finished; an exception from it would skip the confirmation.
    // The change itself does not depend on the section still being there, only the snackbar does.
    if (self)
        showSnackbar(self, SnackbarRequest(message, std::nullopt, {}, 2000));
}

// Follows the same order as setLocale: fetch the text, wait for the state, then confirm if the
// section still exists.
QCoro::Task<> SystemConfigSection::setCurrency(std::optional<QString> code)
{
    QPointer<SystemConfigSection> self(this);
    const auto message = m_context.scope.l10n.currencyUpdated();
    auto task = m_context.scope.state.setBusinessCurrencyCode(std::move(code));
    co_await std::move(task);
    if (self)
        showSnackbar(self, SnackbarRequest(message, std::nullopt, {}, 2000));
}

// The scope is taken by value because it is read again after the dialog has closed and after the
// deletions, when the caller's string may be gone. A reference parameter would not be kept alive
// by the coroutine.
QCoro::Task<> SystemConfigSection::showClearDataDialog(QString scope)
{
    QPointer<SystemConfigSection> self(this);
    const auto& t = m_context.scope.l10n;
    const MaterialIcon icon = scope == QStringLiteral("sales_cash") ? MaterialIcon::pointOfSale
                              : scope == QStringLiteral("menu")     ? MaterialIcon::restaurantMenu
                                                                    : MaterialIcon::deleteForever;
    // Its parent is the window and not the section, so a rebuild or the end of the section while
    // the question is open does not take the dialog away.
    auto* dialog = new ResetDataDialog(icon, resetTexts(t, scope), t.cancel(), t.uiEstaAcaoNaoPodeSerDesfeita(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // open() returns at once and the coroutine suspends on the dialog's end here. No event is
    // handled between the two, so a click cannot slip in before the wait begins.
    DialogFinished finished{dialog};
    const int result = co_await finished;
    // Only the confirm button goes on. Any other result leaves the data untouched, and so does a
    // section that went away while the question was open.
    if (result != QDialog::Accepted || !self)
        co_return;
    // Held apart from the section, because the section may disappear during the deletions. The
    // sales and cash reset has two steps, and the second has to run even when the page has been
    // closed after the first.
    AppState* state = &self->m_context.scope.state;
    if (scope == QStringLiteral("sales_cash")) {
        // The cash sessions are cleared only after the sales are done; if the first step throws,
        // the second does not start.
        auto sales = state->clearSalesData();
        co_await std::move(sales);
        auto cash = state->clearCashSessionsData();
        co_await std::move(cash);
    } else if (scope == QStringLiteral("menu")) {
        auto menu = state->clearMenuData();
        co_await std::move(menu);
    } else {
        auto all = state->resetAllData();
        co_await std::move(all);
    }
    // Tested again, as the section may have gone during the deletions. The message appears only
    // after the last step of the chosen reset has finished.
    if (self)
        showSnackbar(self, SnackbarRequest(resetSuccessText(self->m_context.scope.l10n, scope)).withTone(SnackbarTone::green));
}

QCoro::Task<> SystemConfigSection::openVersionNotes()
{
    // The page gets the same loader as the version line, so a loader handed in through the
    // dependencies serves both. No member is touched after the wait, which is why this coroutine
    // needs no QPointer.
    auto* screen = new VersionNotesScreen(m_context.scope.l10n, m_deps.versionLoader);
    auto task = pushPage(this, m_context.scope.l10n.uiNotasVersao(), screen);
    co_await std::move(task);
}

QCoro::Task<> SystemConfigSection::openStoreReview()
{
    QPointer<SystemConfigSection> self(this);
    const auto message = m_context.scope.l10n.uiNaoFoiPossivelAbrirPlayStoreDispositivo();
    bool opened = false;
    // An opener given in the dependencies replaces the service altogether, and its answer decides
    // on the message below.
    if (m_deps.openStoreListing) {
        auto task = m_deps.openStoreListing();
        opened = co_await std::move(task);
    } else {
        // The coroutine holds the service until the wait on its task is over; the service would
        // otherwise be destroyed with its work still running.
        auto service = std::make_shared<support::AppReviewPromptService>(m_context.scope.store, std::make_shared<DesktopUrlLauncher>());
        auto task = service->openManualStoreListing(false);
        opened = co_await std::move(task);
    }
    // A store page that opened needs no word here; only a failure is reported, and only while the
    // section exists to show it.
    if (!opened && self)
        showSnackbar(self, SnackbarRequest(message));
}

} // namespace mesavo::ui
