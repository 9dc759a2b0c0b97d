/*
 * Turns each modeler operation into one JSON POST and its reply into a typed result. The three
 * operations share a path: they build a body, let postJSON send it and sort out the failures, then
 * parse and read the returned bytes through replyObject and the reply readers away from the
 * calling thread. A failure in sending or reading leaves as an exception and not as a partly
 * filled result. The operations share the service and the time-outs set at construction, and none
 * depends on another having run first.
 */
#include "DerivativesModeler/LiveNativeModelerClient.h"

#include "Architecture/ServiceEndpoints.h"
#include "DerivativesModeler/ModelerLaboratory.h"
#include "DerivativesModeler/NativeModelerClientError.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"
#include "Platform/OffThread.h"

#include <QUuid>
#include <cmath>

namespace {

// The failure of a reply outside 200 to 299, worded as the other laboratories word theirs, with
// a body that cannot stand in the banner behind "Show Details".
NativeModelerClientError serverFailure(const ServiceReply& reply)
{
    const ServiceFailureText failure = reply.failureText();
    return NativeModelerClientError::serverError(reply.statusCode, failure.message,
                                                 failure.details);
}

} // namespace

// The endpoint is settled once, here, from the modeler's own rule and the base URL given; the
// operations only add paths to it.
LiveNativeModelerClient::LiveNativeModelerClient(HttpTransport& transport,
                                                 const std::optional<QString>& baseUrlText,
                                                 Timeouts timeouts)
    : m_service(transport, ServiceEndpoints::resolve(ModelerLaboratory::endpointRule, baseUrlText)),
      m_timeouts(timeouts)
{
}

// The arguments are taken by value so that they live in the coroutine's frame: the caller's
// temporaries may be gone while the send is suspended.
QCoro::Task<QByteArray> LiveNativeModelerClient::postJSON(QString path, QJsonObject body,
                                                          AuthHeaders headers,
                                                          std::chrono::milliseconds timeout)
{
    ServiceRequest request;
    request.method = QByteArrayLiteral("POST");
    request.path = std::move(path);
    request.timeout = timeout;
    request.identityHeaders = std::move(headers);
    request.body = Json::writeCompact(body); // a number that is not finite fails here, unsent

    ServiceReply reply;
    try {
        reply = co_await m_service.send(std::move(request));
    } catch (const ServiceCallError& failure) {
        // Only a refused endpoint gets a modeler error of its own; every other kind of
        // ServiceCallError becomes a TransportError that keeps its description.
        if (failure.kind() == ServiceCallError::Kind::refusedEndpoint)
            throw NativeModelerClientError::invalidEndpoint(
                QStringLiteral("Disallowed modeler endpoint host."));
        throw TransportError(failure.description());
    }
    // An error status comes back as a reply, not as an exception, so it is turned into one here,
    // before an operation can read the body as a result.
    if (!reply.isSuccess())
        throw serverFailure(reply);
    co_return reply.body;
}

QJsonObject LiveNativeModelerClient::replyObject(const QByteArray& body)
{
    // Parsing and the demand for an object both stand inside the try, so a DecodeError from either
    // reaches the caller as the same decodingError.
    try {
        return Json::Reader::parse(body).toObject();
    } catch (const Json::DecodeError& error) {
        throw NativeModelerClientError::decodingError(
            QStringLiteral("The modeler service's reply could not be read: ") +
            error.description());
    }
}

QCoro::Task<ModelerScenarioInterpretation>
LiveNativeModelerClient::interpretScenario(QString prompt, ModelerPerspective perspective,
                                           std::optional<double> observedSpot, AuthHeaders headers)
{
    QJsonObject body{{QStringLiteral("prompt"), prompt},
                     {QStringLiteral("perspective"), ModelerPerspectives::rawValue(perspective)}};
    // A spot that is absent, NaN, infinite, zero or negative is left out and the request goes
    // without "parameters"; a NaN put in the body would make the whole request fail in postJSON. A
    // spot of 187.5 goes as "underlying_price": 187.5.
    if (observedSpot && std::isfinite(*observedSpot) && *observedSpot > 0)
        body.insert(QStringLiteral("parameters"),
                    QJsonObject{{QStringLiteral("underlying_price"), *observedSpot}});
    const QByteArray reply = co_await postJSON(QStringLiteral("/api/modeler/scenario"), body,
                                               std::move(headers), m_timeouts.scenario);
    // The future is made before the co_await: GCC 12 frees a temporary with a destructor inside
    // an awaited expression too early.
    const QFuture<ModelerScenarioInterpretation> reading = OffThread::run([reply, perspective] {
        // Works on copies of the reply and the perspective, and replyObject is static, so the
        // worker never touches this client.
        return NativeModelerReplyReaders::readInterpretation(replyObject(reply), perspective);
    });
    co_return co_await reading;
}

QString LiveNativeModelerClient::surfacePrompt(const QString& prompt, ModelerStrategy strategy)
{
    // Only the test for blankness trims: a prompt with text in it goes out as typed, outer spaces
    // included.
    if (!prompt.trimmed().isEmpty())
        return prompt;
    return QStringLiteral("Model a ") +
           ModelerStrategies::title(strategy).toLower().replace(u'-', u' ') + u'.';
}

QCoro::Task<ModelerAuthoritativeOutput>
LiveNativeModelerClient::generateSurface(QString prompt, ModelerPerspective perspective,
                                         ModelerInputs inputs, AuthHeaders headers)
{
    // The request id is new on each call, so two requests with equal inputs still differ.
    const QJsonObject body{
        {QStringLiteral("prompt"), surfacePrompt(prompt, inputs.kind)},
        {QStringLiteral("perspective"), ModelerPerspectives::rawValue(perspective)},
        {QStringLiteral("include_illustration"), false},
        {QStringLiteral("include_static_png"), false},
        {QStringLiteral("request_id"),
         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("parameters"), NativeModelerReplyReaders::parametersDict(inputs)},
    };
    const QByteArray reply = co_await postJSON(QStringLiteral("/api/modeler/generate"), body,
                                               std::move(headers), m_timeouts.generate);
    // The request carried the perspective as chosen; the reader gets the one resolved for display
    // to fall back on.
    const ModelerPerspective fallback = ModelerPerspectives::resolvedForDisplay(perspective);
    const QFuture<ModelerAuthoritativeOutput> reading = OffThread::run([reply, inputs, fallback] {
        return NativeModelerReplyReaders::readAuthoritativeSurface(replyObject(reply), inputs,
                                                                   fallback);
    });
    co_return co_await reading;
}

QCoro::Task<ModelerComparisonReport>
LiveNativeModelerClient::compareScenarios(ModelerInputs scenarioA, ModelerInputs scenarioB,
                                          AuthHeaders headers)
{
    // Amounts are asked for per share because ModelerAttributionFigures::of multiplies them by the
    // unit multiplier; another scale here would make its tiles wrong.
    const QJsonObject body{
        {QStringLiteral("scenario_a"), NativeModelerReplyReaders::parametersDict(scenarioA)},
        {QStringLiteral("scenario_b"), NativeModelerReplyReaders::parametersDict(scenarioB)},
        {QStringLiteral("unit_scale"), QStringLiteral("per_share")},
    };
    const QByteArray reply = co_await postJSON(QStringLiteral("/api/modeler/compare"), body,
                                               std::move(headers), m_timeouts.compare);
    // The scenarios go to the reader in the order they were sent, A then B; swapping them in one
    // place only would pair the reply with the wrong inputs.
    const QFuture<ModelerComparisonReport> reading = OffThread::run([reply, scenarioA, scenarioB] {
        return NativeModelerReplyReaders::readComparison(replyObject(reply), scenarioA, scenarioB);
    });
    co_return co_await reading;
}
