/*
 * Checks the rules that turn network interfaces, host status and runtime log lines into what staff
 * see. The address and name rules are checked on their own, then LocalServerDiagnostics::read is
 * fed made-up interfaces and its primary address, endpoints, port and hint are compared. Log lines
 * go through DesktopLogEvent, which splits off the time stamp, tells which events are meant for
 * people and words them in a chosen language. A fixed current time is passed in, so no result
 * depends on the clock.
 */
#include "lan/admin/desktop_server_diagnostic.h"
#include "lan/admin/local_server_diagnostics.h"
#include "l10n/app_localizations_lookup.h"

#include <gtest/gtest.h>

namespace mesavo::lan {
namespace {

LocalNetInterface diagInterface(const char* name, std::initializer_list<const char*> addresses)
{
    LocalNetInterface i;
    i.name = QString::fromUtf8(name);
    for (const char* a : addresses)
        i.ipv4Addresses.append(QHostAddress(QString::fromLatin1(a)));
    return i;
}

TEST(LocalServerRules, PrivateAddresses)
{
    for (const char* a : {"10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.0.10", "10.0.0.999"})
        EXPECT_TRUE(isPrivateIpv4(QString::fromLatin1(a))) << a;
    // Link-local, shared 100.64 and loopback addresses do not count as private here. Three parts,
    // five parts, a letter in place of a number and the empty text are refused as well.
    for (const char* a : {"172.15.0.1", "172.32.0.1", "192.169.0.1", "169.254.1.1", "100.64.0.1", "127.0.0.1",
                          "11.0.0.1", "10.x.1.1", "10.0.0", "10.0.0.1.5", "10.1.2.x", ""})
        EXPECT_FALSE(isPrivateIpv4(QString::fromLatin1(a))) << a;
}

TEST(LocalServerRules, WifiLikeNames)
{
    // The marker may sit inside the name: swlan0 counts although wlan starts at its second letter.
    // "WiFi" counts too, but the spelling with a hyphen below does not.
    for (const char* n : {"wlan0", "WiFi", "swlan0", "ap0", "Adaptador de rede", "wlp3s0"})
        EXPECT_TRUE(isWifiLikeInterface(QString::fromUtf8(n))) << n;
    for (const char* n : {"Wi-Fi", "Ethernet", "eth0", "enp0s31f6", "lo"})
        EXPECT_FALSE(isWifiLikeInterface(QString::fromUtf8(n))) << n;
}

TEST(LocalServerDiagnostics, PrimaryAddressEndpointsAndHint)
{
    struct Case {
        const char* what;
        QList<LocalNetInterface> interfaces;
        std::optional<QString> primary;
        QStringList endpoints;
        LocalServerHint hint;
        // Interfaces expected in the result; loopback is dropped, so the row with lo alone expects
        // 0.
        int listed;
    };
    const Case cases[] = {
        {"only a cable interface", {diagInterface("eth0", {"192.168.1.5"})}, QStringLiteral("192.168.1.5"),
         {QStringLiteral("ws://192.168.1.5:43210")}, LocalServerHint::noWifi, 1},
        {"Wi-Fi with a public address, cable with a private one",
         {diagInterface("wlan0", {"8.8.4.4"}), diagInterface("eth0", {"192.168.1.5"})}, QStringLiteral("192.168.1.5"),
         {QStringLiteral("ws://192.168.1.5:43210")}, LocalServerHint::none, 2},
        {"Wi-Fi wins over an earlier cable", {diagInterface("eth0", {"10.1.1.1"}), diagInterface("wlan0", {"8.8.8.8", "192.168.0.7"})},
         QStringLiteral("192.168.0.7"), {QStringLiteral("ws://10.1.1.1:43210"), QStringLiteral("ws://192.168.0.7:43210")},
         LocalServerHint::none, 2},
        {"emulator address", {diagInterface("wlan0", {"10.0.2.15"})}, QStringLiteral("10.0.2.15"),
         {QStringLiteral("ws://10.0.2.15:43210")}, LocalServerHint::emulatorAddress, 1},
        {"Wi-Fi without a private address", {diagInterface("wlan0", {"100.64.0.5"})}, std::nullopt, {},
         LocalServerHint::noPrivateAddress, 1},
        {"only loopback", {diagInterface("lo", {"127.0.0.1"})}, std::nullopt, {}, LocalServerHint::noIpv4, 0},
        {"nothing", {}, std::nullopt, {}, LocalServerHint::noIpv4, 0},
    };
    for (const auto& c : cases) {
        const auto d = LocalServerDiagnostics::read(c.interfaces, GarcomHostStatus::stopped, 5555, std::nullopt);
        EXPECT_EQ(d.primaryAddress, c.primary) << c.what;
        EXPECT_EQ(d.endpoints, c.endpoints) << c.what;
        EXPECT_EQ(d.hint, c.hint) << c.what;
        EXPECT_EQ(d.interfaces.size(), c.listed) << c.what;
        EXPECT_EQ(d.port, 43210) << c.what; // stopped: the fixed port, not the last bound one
    }
}

TEST(LocalServerDiagnostics, RunningHostUsesItsBoundPort)
{
    const auto d = LocalServerDiagnostics::read({diagInterface("wlan0", {"192.168.0.10"})}, GarcomHostStatus::running, 5555,
                                                QStringLiteral("x"));
    EXPECT_EQ(d.port, 5555);
    EXPECT_EQ(d.endpoints, QStringList{QStringLiteral("ws://192.168.0.10:5555")});
    EXPECT_EQ(d.lastError, QStringLiteral("x"));
    // Stops the test here if the list is empty, since the next line indexes it.
    ASSERT_EQ(d.interfaces.size(), 1);
    EXPECT_TRUE(d.interfaces[0].isWifiLike);
}

TEST(DesktopServerPortConflict, RecognisesThePhrasesInAnyCase)
{
    // The phrase may stand anywhere in a longer message, as in the first text, where it follows
    // the host's own wording.
    for (const char* e : {"Falha ao abrir a porta 43210: The bound address is already in use",
                          "FAILED TO CREATE SERVER SOCKET", "Address already in use", "shared flag to bind",
                          "A porta 43210 ja esta em uso"})
        EXPECT_TRUE(isDesktopServerPortConflict(QString::fromLatin1(e))) << e;
    // No error and a blank one are not conflicts, nor is an error of another kind.
    EXPECT_FALSE(isDesktopServerPortConflict(std::nullopt));
    EXPECT_FALSE(isDesktopServerPortConflict(QStringLiteral("   ")));
    EXPECT_FALSE(isDesktopServerPortConflict(QStringLiteral("Permission denied")));
}

TEST(DesktopLogEventTest, StampedLinesKeepTheirTimeOthersTakeNow)
{
    const LocalDateTime now = LocalDateTime::fromParts(2026, 3, 4, 18, 30, 0);
    const auto stamped = DesktopLogEvent::fromRuntimeLog(QStringLiteral("[09:05:03] ✅ Ana aprovada"), now);
    EXPECT_EQ(stamped.message, QStringLiteral("✅ Ana aprovada"));
    // The stamp carries no date, so the day comes from now and just the time of day from the line.
    EXPECT_EQ(stamped.time, LocalDateTime::fromParts(2026, 3, 4, 9, 5, 3));
    // The display drops the seconds and puts two spaces after the time.
    EXPECT_EQ(stamped.displayText(*lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}})), QStringLiteral("09:05  ✅ Ana aprovada"));

    // A stamp needs two-digit parts, a following space and a real time of day. When one of these
    // fails, as with hour 25, the line keeps its brackets as part of the message and takes now as
    // its time.
    for (const char* line : {"sem hora", "[9:05:03] curto", "[09:05:03]sem espaco", "[25:00:00] fora"}) {
        const auto plain = DesktopLogEvent::fromRuntimeLog(QString::fromUtf8(line), now);
        EXPECT_EQ(plain.message, QString::fromUtf8(line)) << line;
        EXPECT_EQ(plain.time, now) << line;
    }
}

// The host's own lines as it writes them: what the counter's staff read, and what only the log keeps.
TEST(DesktopLogEventTest, OnlyEventsForPeopleReachTheEventList)
{
    struct Case {
        const char* line;
        // The leading sign does not decide this: "✗ JSON inválido" stays in the log while "✗ Rita
        // rejeitado" is for people.
        bool forPeople;
    } cases[] = {
        {"← Recebido: {\"type\":\"hello\",\"pin\":\"***\",\"name\":\"Rita\"}...", false},
        {"Passo 4: WakeLock ignorado para ambiente controlado", false},
        {"Passo 2: Criando HttpServer na porta 43210...", false},
        {"HttpServer criado", false},
        {"📥 Comando enfileirado: add_item (fila: 1)", false},
        {"📤 Enviado create_order_ack para cliente originador", false},
        {"Snapshot enviado: 3 pedidos (caixa aberto)", false},
        {"🔄 É requisição WebSocket, fazendo upgrade...", false},
        {"← Desconectado [code=1000, reason=] (0 restantes)", false},
        {"✗ JSON inválido", false},
        {"=== SERVIDOR RODANDO ===", true},
        {"Servidor parado", true},
        {"📢 Solicitação de conexão: Rita", true},
        {"✓ Garcom Rita aprovado", true},
        {"✗ Rita rejeitado", true},
        {"✗ PIN incorreto - conexão rejeitada automaticamente", true},
        {"✅ Pedido #007 • 7 criado", true},
        {"Pedido 7 impresso (solicitado por Rita)", true},
        {"Pagamento adicionado no pedido o1 (Pix: R$ 10.00)", true},
    };
    const LocalDateTime now = LocalDateTime::fromParts(2026, 3, 4, 18, 30, 0);
    for (const auto& c : cases) {
        // The stamp is split off by fromRuntimeLog, so isForPeople() judges the message without
        // it.
        const auto event = DesktopLogEvent::fromRuntimeLog(QStringLiteral("[18:29:00] ") + QString::fromUtf8(c.line), now);
        EXPECT_EQ(event.isForPeople(), c.forPeople) << c.line;
    }
}

// The log keeps the host's Portuguese; the page shows each line for people in the chosen language, with the
// names, labels and refusals it carries as they came.
TEST(DesktopLogEventTest, EventsForPeopleReadInTheChosenLanguage)
{
    const auto en = lookupAppLocalizations(AppLocale{QStringLiteral("en"), {}});
    const auto fr = lookupAppLocalizations(AppLocale{QStringLiteral("fr"), {}});
    struct Case {
        const char* line;
        // Fixed wording is translated around the inserted values. In the payment row "Credito"
        // becomes "Credit Card" but o1 and R$ 10,00 stay; in the printing row the reason
        // "Impressora offline" stays in Portuguese.
        const char* english;
    } cases[] = {
        {"=== SERVIDOR RODANDO ===", "Server running"},
        {"ERRO ao iniciar: Falha ao abrir a porta 43210: The bound address is already in use",
         "Could not start: Could not open port 43210: The bound address is already in use"},
        {"👤 Solicitação de Garcom: Rita (PIN: ***)", "👤 Request from Waiter: Rita (PIN: ***)"},
        {"👤 Solicitação de Garcom: Rita (PIN: não informado)", "👤 Request from Waiter: Rita (PIN: not given)"},
        {"✓ Garcom Rita aprovado", "✓ Waiter Rita approved"},
        {"✗ PIN incorreto - conexão rejeitada automaticamente", "✗ Wrong PIN - connection refused automatically"},
        {"✗ Rita rejeitado", "✗ Rita refused"},
        {"Período de confiança alterado para: Sempre confiar", "Trust period changed to: Always trust"},
        {"Pagamento adicionado no pedido o1 (Credito: R$ 10,00)", "Payment added to order o1 (Credit Card: R$ 10,00)"},
        {"Pagamento indice 2 removido do pedido o1", "Payment 2 removed from order o1"},
        {"Erro ao imprimir pedido 7: Impressora offline", "Error printing order 7: Impressora offline"},
        {"✅ Cliente criado: Ana (ID: c1)", "✅ Customer created: Ana (ID: c1)"},
        // Not one of the host's lines for people: as logged.
        {"✅ Ana aprovada", "✅ Ana aprovada"},
    };
    for (const auto& c : cases) {
        // Built directly rather than through fromRuntimeLog, since these texts have no stamp; the
        // time does not show up in shownMessage().
        const DesktopLogEvent event{QString::fromUtf8(c.line), LocalDateTime::fromParts(2026, 3, 4, 18, 30, 0)};
        EXPECT_EQ(event.shownMessage(*en), QString::fromUtf8(c.english)) << c.line;
    }
    EXPECT_EQ((DesktopLogEvent{QStringLiteral("Servidor parado"), {}}.shownMessage(*fr)), QStringLiteral("Serveur arrêté"));
    // The host's phrase for an unknown error is replaced by the localized one, whereas "Permission
    // denied" comes back unchanged.
    EXPECT_EQ(desktopServerFailureText(*fr, QStringLiteral("erro desconhecido")), fr->unknownError());
    EXPECT_EQ(desktopServerFailureText(*fr, QStringLiteral("Permission denied")), QStringLiteral("Permission denied"));
}

} // namespace
} // namespace mesavo::lan
