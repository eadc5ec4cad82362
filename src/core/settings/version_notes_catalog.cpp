/*
 * Builds the release notes the program can show, newest first, in the language of the
 * localizations object it is given, and looks them up by version. notes() creates the whole list
 * on every call; findByVersion() and historyExcluding() call it and filter the result, so nothing
 * is kept between calls and a change of language shows on the next one. Texts for the newer
 * entries are written here and chosen by pick(), while the older entries take theirs from the
 * localizations object's methods. toText() gives a highlight category a fixed text that does not
 * depend on the language.
 */
#include "settings/version_notes_catalog.h"

#include "l10n/app_localizations.h"

namespace mesavo::settings {

using C = VersionNoteHighlightCategory;

// The result is the type name, a point and the category's name, such as
// "VersionNoteHighlightCategory.pedidos". It is never translated, so it does not replace a label
// in the user's language.
QString toText(VersionNoteHighlightCategory category)
{
    // The position here has to equal the enumerator's integer value, from 0 to 7: 0 gives
    // "produtividade", 1 gives "pedidos", 7 gives "suporte". A category added, removed or moved in
    // the enum needs the same change in this array, or categories get each other's names.
    static const char* const names[] = {"produtividade", "pedidos", "cardapio", "estoque", "caixa", "impressao", "relatorios", "suporte"};
    return QStringLiteral("VersionNoteHighlightCategory.") + QString::fromLatin1(names[static_cast<int>(category)]);
}

// The four texts have the same type, so the compiler cannot notice two of them swapped. The order
// is English, Spanish, French, Portuguese, here and in the overload below.
QString VersionNotesCatalog::pick(const QString& localeName, const QString& en, const QString& es, const QString& fr,
                                  const QString& pt)
{
    // Takes the part before the first underscore in lower case: "fr_CA" and "FR" both give "fr". A
    // name with a hyphen is not split: "en-US" becomes "en-us", matches none of the tests and ends
    // at the Portuguese text.
    const QString language = localeName.section(u'_', 0, 0).toLower();
    if (language == QStringLiteral("en"))
        return en;
    if (language == QStringLiteral("es"))
        return es;
    if (language == QStringLiteral("fr"))
        return fr;
    // Portuguese is both the answer for "pt" and the fallback, so "pt_BR", "de" and an empty
    // locale name all end here.
    return pt;
}

// Reads the locale name from the localizations object and leaves the choice to the overload above,
// so the rule for matching languages stays in one place.
QString VersionNotesCatalog::pick(const AppLocalizations& l10n, const QString& en, const QString& es, const QString& fr,
                                  const QString& pt)
{
    return pick(l10n.localeName(), en, es, fr, pt);
}

// Entries are appended newest first and nothing sorts them afterwards, so a new release goes above
// the others. The parts of an entry are given by position: version, date, headline, summary,
// highlights (category, title, description) and an optional label. The nine entries are built anew
// on each call, so a caller that needs them several times does better to hold on to the result.
QList<VersionNote> VersionNotesCatalog::notes(const AppLocalizations& t) const
{
    // The literals are read as UTF-8, which keeps letters such as "ñ" and "é" whole, so the file
    // has to stay saved in that encoding. The lambda captures the localizations object and nothing
    // else, so pick() must remain callable without a catalog instance.
    auto tr = [&t](const char* en, const char* es, const char* fr, const char* pt) {
        return pick(t, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(fr), QString::fromUtf8(pt));
    };
    QList<VersionNote> list;

    // Long texts are split into adjacent literals, which the compiler joins without adding
    // anything, so the space between two words must be inside one of the pieces: "elles sont " and
    // "fermées" below give "elles sont fermées". The outer braces of the highlights hold the list
    // and the inner ones a single highlight, so they stay doubled even for a list of one, as here.
    list.append({QStringLiteral("1.7.19"), QDate(2026, 8, 29),
                 tr("New orders visible right away", "Pedidos nuevos visibles de inmediato", "Nouvelles commandes visibles tout de suite",
                    "Pedidos novos visiveis imediatamente"),
                 tr("The Orders list shows the ticket again as soon as it is created, even before its first item.",
                    "La lista de Pedidos vuelve a mostrar la comanda en cuanto se crea, incluso antes del primer artículo.",
                    "La liste des Commandes affiche de nouveau le bon dès sa création, avant même le premier article.",
                    "A lista de Pedidos volta a mostrar a comanda assim que ela e criada, antes mesmo do primeiro item."),
                 {{C::pedidos,
                   tr("Order creation fixed", "Creación de pedidos corregida", "Création de commandes corrigée",
                      "Criacao de pedidos corrigida"),
                   tr("Empty orders stay available for adding items and are removed only when closed without activity.",
                      "Los pedidos vacíos siguen disponibles para agregar artículos y solo se eliminan si se cierran sin movimiento.",
                      "Les commandes vides restent disponibles pour ajouter des articles et ne sont supprimées que si elles sont "
                      "fermées sans mouvement.",
                      "Pedidos vazios permanecem disponiveis para adicionar itens e sao removidos somente se forem fechados sem "
                      "movimento.")}},
                 tr("Important fix", "Correccion importante", "Correction importante", "Correcao importante")});

    // Two highlights share the category pedidos, with relatorios between them. The list keeps the
    // order written here and nothing groups it by category, so code that shows highlights cannot
    // use the category as a unique key.
    list.append({QStringLiteral("1.7.18"), QDate(2026, 8, 28),
                 tr("Company account, operation and reports renewed", "Cuenta de la empresa, operación e informes renovados",
                    "Compte de l'entreprise, exploitation et rapports renouvelés",
                    "Conta da empresa, operacao e relatorios renovados"),
                 tr("The operation gained clearer orders in waiter mode, and the reports now show more sales and commission "
                    "details.",
                    "La operación ganó pedidos más claros en el modo mesero, y los informes muestran más detalles de ventas y "
                    "comisiones.",
                    "L'exploitation gagne des commandes plus lisibles en mode serveur, et les rapports montrent plus de détails "
                    "de ventes et de commissions.",
                    "A operacao ganhou pedidos mais claros no modo garcom, e os relatorios passaram a mostrar mais detalhes de "
                    "vendas e comissoes."),
                 {{C::pedidos,
                   tr("Clearer waiter mode", "Modo mesero más claro", "Mode serveur plus clair", "Modo garcom mais claro"),
                   tr("Cards show table or counter, order number, status, total and service time in an easier reading. "
                      "Payments can be hidden in the waiter mode settings.",
                      "Las tarjetas muestran mesa o mostrador, número del pedido, estado, total y tiempo de atención con una "
                      "lectura más fácil. Los pagos pueden ocultarse en la configuración del modo mesero.",
                      "Les cartes affichent la table ou le comptoir, le numéro de commande, le statut, le total et le temps de "
                      "service, plus faciles à lire. Les paiements peuvent être masqués dans les réglages du mode serveur.",
                      "Os cards mostram mesa ou balcao, numero do pedido, status, total e tempo de atendimento com leitura mais "
                      "facil. Pagamentos podem ser ocultados na configuracao do modo garcom.")},
                  {C::relatorios,
                   tr("Commissions with detailed orders", "Comisiones con pedidos detallados", "Commissions avec commandes détaillées",
                      "Comissoes com pedidos detalhados"),
                   tr("See the performance of each waiter, the orders behind the commission, and create an individual analytic "
                      "PDF per period.",
                      "Vea el desempeño por mesero, los pedidos que componen la comisión y genere un PDF analítico individual por "
                      "período.",
                      "Consultez la performance de chaque serveur, les commandes qui composent la commission et générez un PDF "
                      "analytique individuel par période.",
                      "Veja o desempenho por garcom, os pedidos que compoem a comissao e gere um PDF analitico individual por "
                      "periodo.")},
                  {C::pedidos,
                   tr("Empty orders stay out of the history", "Los pedidos vacíos no quedan en el historial",
                      "Les commandes vides ne restent pas dans l'historique", "Pedidos vazios nao ficam no historico"),
                   tr("When an order is closed without items, amounts or payments, it is removed automatically to keep the "
                      "operation tidy.",
                      "Al cerrar un pedido sin artículos, valores ni pagos, se elimina automáticamente para mantener la operación "
                      "organizada.",
                      "À la fermeture d'une commande sans articles, montants ni paiements, elle est supprimée automatiquement "
                      "pour garder l'exploitation organisée.",
                      "Ao fechar um pedido sem itens, valores ou pagamentos, ele e removido automaticamente para manter a "
                      "operacao organizada.")}},
                 tr("New version", "Nueva version", "Nouvelle version", "Nova versao")});

    // "1.7.1" and "1.7.19" are unrelated texts to this code: versions are matched whole, not as
    // prefixes or numbers, and the place in the list, not the version, decides which entry counts
    // as newer.
    list.append({QStringLiteral("1.7.1"), QDate(2026, 6, 23),
                 tr("Orders easier to find and support renewed", "Pedidos más fáciles de encontrar y soporte renovado",
                    "Commandes plus faciles à retrouver et assistance renouvelée",
                    "Pedidos mais faceis de localizar e suporte renovado"),
                 tr("Orders now get a clear daily number on every screen and document. The support centre gained professional "
                    "follow-up, read replies, ratings and a safe request to reopen.",
                    "Los pedidos ahora reciben una numeración diaria clara en todas las pantallas y documentos. El centro de "
                    "soporte ganó seguimiento profesional, respuestas vistas, evaluación y solicitud segura de reapertura.",
                    "Les commandes reçoivent désormais une numérotation quotidienne claire sur tous les écrans et documents. Le "
                    "centre d'assistance gagne un suivi professionnel, des réponses lues, une évaluation et une demande de "
                    "réouverture sécurisée.",
                    "Os pedidos agora recebem numeracao diaria clara em todas as telas e documentos. A central de suporte ganhou "
                    "acompanhamento profissional, respostas visualizadas, avaliacao e solicitacao segura de reabertura."),
                 {{C::pedidos, tr("Daily order number", "Número diario del pedido", "Numéro quotidien de commande", "Numero diario do pedido"),
                   tr("Quickly find Order #001, #002 and the next ones on the server, waiter, cash register, printouts and "
                      "reports.",
                      "Encuentre rápidamente el Pedido #001, #002 y siguientes en el servidor, mesero, caja, impresión e informes.",
                      "Retrouvez rapidement la Commande #001, #002 et les suivantes sur le serveur, le serveur mobile, la caisse, "
                      "l'impression et les rapports.",
                      "Localize rapidamente Pedido #001, #002 e seguintes no servidor, garcom, caixa, impressao e relatorios.")},
                  {C::suporte,
                   tr("More professional service", "Atención más profesional", "Assistance plus professionnelle",
                      "Atendimento mais profissional"),
                   tr("Follow open and finished tickets, see new replies, rate the service and say when a problem was not solved.",
                      "Siga los tickets en curso y finalizados, vea nuevas respuestas, evalúe la atención e informe cuando un "
                      "problema no se resolvió.",
                      "Suivez les tickets en cours et terminés, consultez les nouvelles réponses, évaluez l'assistance et "
                      "signalez quand un problème n'a pas été résolu.",
                      "Acompanhe chamados em andamento e finalizados, veja novas respostas, avalie o atendimento e informe quando "
                      "um problema nao foi resolvido.")},
                  {C::caixa,
                   tr("Clear identification at the register", "Identificación clara en la caja", "Identification claire à la caisse",
                      "Identificacao clara no caixa"),
                   tr("Pending items, expanded orders and reports show the order number next to the table, counter or delivery.",
                      "Pendientes, pedidos expandidos e informes muestran el número comercial junto a mesa, mostrador o entrega.",
                      "Les éléments en attente, les commandes détaillées et les rapports affichent le numéro commercial à côté de "
                      "la table, du comptoir ou de la livraison.",
                      "Pendencias, pedidos expandidos e relatorios mostram o numero comercial junto de mesa, balcao ou entrega.")}},
                 tr("New version", "Nueva version", "Nouvelle version", "Nova versao")});

    // In this entry the French texts are the English ones.
    auto tr168 = [&t](const char* en, const char* es, const char* pt) {
        // English fills the third place, which is French in pick(), so the locale "fr_FR" gets
        // English rather than the Portuguese fallback. This lambda takes three texts where tr
        // takes four, so using the wrong one of the two does not compile.
        return pick(t, QString::fromUtf8(en), QString::fromUtf8(es), QString::fromUtf8(en), QString::fromUtf8(pt));
    };
    // The order here is English, Spanish, Portuguese. To give this entry French texts, change its
    // calls to tr and insert the French as the third text, before the Portuguese.
    list.append({QStringLiteral("1.6.8"), QDate(2026, 6, 10),
                 tr168("Team, operation and settings in order", "Equipo, operación y configuración en orden",
                       "Equipe, operação e configurações em ordem"),
                 tr168("This release reorganises the team, the operation and the settings, renews backup and the store "
                       "diagnostics, and brings waiter mode and delivery couriers closer to the daily routine.",
                       "Esta versión reorganiza el equipo, la operación y la configuración, renueva el respaldo y el diagnóstico "
                       "de la tienda, y acerca el modo mesero y los repartidores a la rutina diaria.",
                       "Esta versão reorganiza a equipe, a operação e as configurações, renova o backup e o diagnóstico da loja, "
                       "e aproxima o modo garçom e os motoboys da rotina do dia a dia."),
                 {{C::produtividade,
                   tr168("Cleaner settings", "Configuración más limpia", "Configurações mais limpas"),
                   tr168("Settings are grouped by area, show the store's real pending items and open easier sections.",
                         "La configuración se agrupa por área, muestra los pendientes reales de la tienda y abre secciones más "
                         "sencillas.",
                         "As configurações foram agrupadas por área, mostram as pendências reais da loja e abrem seções mais "
                         "fáceis.")},
                  {C::caixa,
                   tr168("Advanced register and daily summary", "Caja avanzada y resumen diario", "Caixa avançado e resumo diário"),
                   tr168("Withdrawals, top-ups, cash count, register difference, reports and the management summary became more "
                         "complete for the store's routine.",
                         "Retiros, aportes, conteo de efectivo, diferencia de caja, informes y resumen gerencial quedaron más "
                         "completos para la rutina de la tienda.",
                         "Sangria, suprimento, conferência de dinheiro, diferença do caixa, relatórios e resumo gerencial ficaram "
                         "mais completos para a rotina da loja.")},
                  {C::pedidos,
                   tr168("Delivery with couriers", "Delivery con repartidores", "Delivery com motoboys"),
                   tr168("Delivery can now record the courier, the delivery cost and a report per courier, also for orders "
                         "created in waiter mode.",
                         "El delivery ahora puede registrar repartidor, costo de entrega e informe por repartidor, incluso en "
                         "pedidos creados en el modo mesero.",
                         "Agora o delivery pode registrar motoboy, custo da entrega e relatório por entregador, inclusive em "
                         "pedidos criados pelo modo garçom.")},
                  {C::produtividade,
                   tr168("Easier team and waiters", "Equipo y meseros más fáciles", "Equipe e garçons mais fácil"),
                   tr168("Waiter mode is easier to find, with a fixed port, the waiter team assistant, and more reliable "
                         "printing and sharing.",
                         "El modo mesero es más visible, con puerto fijo, el asistente del equipo de meseros e impresión y "
                         "compartición más confiables.",
                         "O modo garçom ficou mais visível, com porta fixa, o assistente da equipe de garçons e impressão e "
                         "compartilhamento mais confiáveis.")},
                  {C::suporte,
                   tr168("Backup and diagnostics renewed", "Respaldo y diagnóstico renovados", "Backup e diagnóstico renovados"),
                   tr168("The backup screen got a premium look, and the store diagnostics now show more useful, actionable "
                         "pending items.",
                         "La pantalla de respaldo ganó un aspecto premium, y el diagnóstico de la tienda pasó a mostrar pendientes "
                         "más útiles y accionables.",
                         "A tela de backup ganhou visual premium, e o diagnóstico da loja passou a mostrar pendências mais úteis e "
                         "acionáveis.")}},
                 tr168("New version", "Nueva versión", "Nova versão")});

    // From this entry down the texts come from the localizations object's methods, so pick() and
    // its Portuguese fallback play no part, and a wording is changed there, not here. The label is
    // a fixed part of the entry: nothing here compares it with the version that is running.
    list.append({QStringLiteral("1.6.1"), QDate(2026, 5, 6), t.uiV161Headline(), t.uiV161Summary(),
                 {{C::produtividade, t.uiV161LanguageSwitchTitle(), t.uiV161LanguageSwitchDesc()},
                  {C::produtividade, t.uiV161DiagnosticsI18nTitle(), t.uiV161DiagnosticsI18nDesc()},
                  {C::caixa, t.uiV161CurrencyCompatibilityTitle(), t.uiV161CurrencyCompatibilityDesc()},
                  {C::caixa, t.uiV161LegacyDataTitle(), t.uiV161LegacyDataDesc()}},
                 t.uiVersionNotesBadgeCurrent()});
    // std::nullopt means no label, for this entry and those below it, so a reader has to test for
    // one before showing it. The number of highlights is free too: six here, one in 1.7.19.
    list.append({QStringLiteral("1.6.0"), QDate(2026, 4, 21), t.uiV160Headline(), t.uiV160Summary(),
                 {{C::estoque, t.uiV160WeightStockTitle(), t.uiV160WeightStockDesc()},
                  {C::estoque, t.uiV160NegativeLimitsTitle(), t.uiV160NegativeLimitsDesc()},
                  {C::pedidos, t.uiV160OrderStockDiffTitle(), t.uiV160OrderStockDiffDesc()},
                  {C::cardapio, t.uiV160PizzaProductTitle(), t.uiV160PizzaProductDesc()},
                  {C::produtividade, t.uiV160NotesScreensTitle(), t.uiV160NotesScreensDesc()},
                  {C::produtividade, t.uiV160WaiterNetworkTitle(), t.uiV160WaiterNetworkDesc()}},
                 std::nullopt});
    // Version and date stay literals because they are the same in every language. QDate takes
    // year, month and day and does not stop on an impossible one: it becomes an invalid date
    // without any error here.
    list.append({QStringLiteral("1.5.9"), QDate(2026, 4, 11), t.uiV159Headline(), t.uiV159Summary(),
                 {{C::produtividade, t.uiV159SettingsVisualTitle(), t.uiV159SettingsVisualDesc()},
                  {C::impressao, t.uiV159KitchenPrintTitle(), t.uiV159KitchenPrintDesc()},
                  {C::caixa, t.uiV159CashReviewTitle(), t.uiV159CashReviewDesc()},
                  {C::relatorios, t.uiV159DeliveryCustomersTitle(), t.uiV159DeliveryCustomersDesc()}},
                 std::nullopt});
    // Title and description are told apart by position alone, so swapping the two calls would
    // still compile.
    list.append({QStringLiteral("1.5.8"), QDate(2026, 4, 4), t.uiV158Headline(), t.uiV158Summary(),
                 {{C::pedidos, t.uiV158OrderFlowTitle(), t.uiV158OrderFlowDesc()},
                  {C::produtividade, t.uiV158QuickActionsTitle(), t.uiV158QuickActionsDesc()},
                  {C::caixa, t.uiV158CashSummaryTitle(), t.uiV158CashSummaryDesc()}},
                 std::nullopt});
    // The oldest entry ends the list, so findByVersion() answers none for a release before 1.5.7.
    // Its three highlights share one category, which the list allows.
    list.append({QStringLiteral("1.5.7"), QDate(2026, 3, 28), t.uiV157Headline(), t.uiV157Summary(),
                 {{C::relatorios, t.uiV157HourlySalesTitle(), t.uiV157HourlySalesDesc()},
                  {C::relatorios, t.uiV157OperatorPerformanceTitle(), t.uiV157OperatorPerformanceDesc()},
                  {C::relatorios, t.uiV157CashSessionsPdfTitle(), t.uiV157CashSessionsPdfDesc()}},
                 std::nullopt});
    return list;
}

// Answers a copy of the entry in the language of l10n, or none when no entry has that version, as
// for an empty text, so callers have to handle none.
std::optional<VersionNote> VersionNotesCatalog::findByVersion(const QString& version, const AppLocalizations& l10n) const
{
    // The comparison is exact, so the version must come without its build number: "1.6.8" finds
    // its entry, the joined form "1.6.8+42" finds none. The temporary list lives until the loop is
    // left, and the note is copied out before that. Were a version listed twice, the upper entry
    // would win.
    for (const auto& note : notes(l10n))
        if (note.version == version)
            return note;
    return std::nullopt;
}

// The result is not limited to older releases: excluding 1.6.8 leaves the other eight entries, the
// 1.7 ones included, in their listed order. A version that is not listed excludes nothing and
// gives the whole list.
QList<VersionNote> VersionNotesCatalog::historyExcluding(const QString& version, const AppLocalizations& l10n) const
{
    QList<VersionNote> history;
    // Unlike the search above, this loop runs to the end, so every entry with that version would
    // be dropped, not just the first.
    for (const auto& note : notes(l10n))
        if (note.version != version)
            history.append(note);
    return history;
}

} // namespace mesavo::settings
