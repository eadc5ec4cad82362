// The host's edge before a socket is approved: the acceptor's reading of the HTTP request line and headers,
// and the handshake's reading of a terminal's hello with the decision taken on it.
//
// The input is first the bytes of a new connection as the acceptor peeks them, then, decoded as a frame,
// a hello (any JSON object; the fields that are absent are absent).

#include "fuzz_support.h"

#include "lan/local_net_hello.h"
#include "lan/local_net_http_request.h"
#include "lan/local_net_protocol.h"

using namespace mesavo;
using namespace mesavo::lan;
using mesavo::fuzz::fault;

namespace {

void readRequest(const QByteArray& received)
{
    // Bytes arrive in pieces: every prefix must read as "wait" until the blank line, and the answer may not
    // change once the head is complete.
    const HttpRequestHead whole = readHttpRequestHead(received);
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end >= 0 && whole != HttpRequestHead::webSocketUpgrade && whole != HttpRequestHead::other)
        fault("complete request head not classified");
    if (end >= 0) {
        const HttpRequestHead atEnd = readHttpRequestHead(received.left(end + 4));
        if (atEnd != whole)
            fault("request head read differently with its body");
    }
    if (whole == HttpRequestHead::webSocketUpgrade && !received.startsWith("GET "))
        fault("upgrade without GET");
}

void readHello(const Json& hello)
{
    const LocalNetHelloRequest request = parseLocalNetHelloRequest(hello);
    if (request.roleText.isEmpty() || request.roleText != request.roleText.trimmed())
        fault("role text not trimmed or empty");
    if (request.name && (request.name->isEmpty() || *request.name != request.name->trimmed()))
        fault("name not trimmed or empty");
    if (request.deviceId && request.deviceId->isEmpty())
        fault("empty device id kept");
    if (!pinsMatch(request.pin, request.pin))
        fault("pin does not match itself");

    const QStringList hostPins = {QString(), QStringLiteral("1234"), request.pin, request.pin + u'x'};
    std::optional<TrustedDevice> trusted;
    if (request.deviceId) {
        TrustedDevice device;
        device.deviceId = *request.deviceId;
        device.name = request.name.value_or(QString());
        device.role = QStringLiteral("garcom");
        trusted = device;
    }
    for (const QString& pin : hostPins) {
        const auto decision =
            evaluateLocalNetHello(QStringLiteral("192.0.2.7"), request, pin, std::chrono::hours(12), trusted);
        const bool refused = decision.outcome == LocalNetHelloOutcome::rejectInvalidPin
                             || decision.outcome == LocalNetHelloOutcome::rejectUnsupportedRole;
        if (refused == decision.errorCode.isEmpty())
            fault("refusal and error code disagree");
        if (decision.displayName.isEmpty())
            fault("no display name");
        if (decision.outcome == LocalNetHelloOutcome::rejectInvalidPin && (pin.isEmpty() || pin == request.pin))
            fault("matching PIN refused");
        // What is written back to the terminal must itself decode.
        if (refused && !LocalNetProtocol::tryDecode(LocalNetProtocol::encodeError(decision.errorCode, decision.errorMessage)))
            fault("error frame does not decode");
    }
}

} // namespace

MESAVO_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray received(reinterpret_cast<const char*>(data), qsizetype(size));
    readRequest(received);
    // The hello as the socket loop hands it over: whatever decodes as an object.
    if (auto hello = LocalNetProtocol::tryDecode(mesavo::fuzz::text(data, size)))
        readHello(*hello);
    return 0;
}
