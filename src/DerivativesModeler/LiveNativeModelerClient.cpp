#include "DerivativesModeler/LiveNativeModelerClient.h"

#include "Architecture/LiveConsoleQuantTransport.h"
#include "DerivativesModeler/NativeModelerClientError.h"
#include "Platform/HttpTransport.h"
#include "Platform/JsonCodec.h"

#include <QJsonDocument>
#include <QUuid>
#include <cmath>

namespace {

// The standard headers first; a given header of the same name (in any letter case) replaces
// the standard value.
HttpHeaderList requestHeaders(const AuthHeaders& given)
{
    HttpHeaderList headers{
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")},
        {QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    for (auto it = given.begin(); it != given.end(); ++it) {
        const QByteArray name = it.key().toUtf8();
        headers.removeIf(
            [&](const auto& pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
        headers.append({name, it.value().toUtf8()});
    }
    return headers;
}

QJsonObject replyObject(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

LiveNativeModelerClient::LiveNativeModelerClient(HttpTransport& transport,
                                                 const std::optional<QString>& baseUrlText,
                                                 Timeouts timeouts)
    : m_transport(transport),
      m_baseURL(LiveConsoleQuantTransport::resolveStandardBaseURL(baseUrlText)),
      m_timeouts(timeouts)
{
}

QCoro::Task<QJsonObject> LiveNativeModelerClient::postJSON(QString path, QJsonObject body,
                                                           AuthHeaders headers,
                                                           std::chrono::milliseconds timeout)
{
    const QUrl url = m_baseURL.resolved(QUrl(path));
    if (!url.isValid() || url.isRelative() ||
        !LiveConsoleQuantTransport::isAllowedBaseURL(url.toString()))
        throw NativeModelerClientError::invalidEndpoint(
            QStringLiteral("Disallowed modeler endpoint host."));

    HttpRequest request;
    request.method = QByteArrayLiteral("POST");
    request.url = url;
    request.timeout = timeout;
    request.headers = requestHeaders(headers);
    request.body = Json::writeCompact(body); // a number that is not finite fails here, unsent

    const HttpResponse response = co_await m_transport.send(std::move(request));
    if (response.transportError)
        throw TransportError(*response.transportError);
    const QJsonObject reply = replyObject(response.body);
    if (!response.isSuccess()) {
        const QJsonValue error = reply.value(QStringLiteral("error"));
        throw NativeModelerClientError::serverError(
            response.statusCode,
            error.isString()
                ? error.toString()
                : QStringLiteral("Modeler request failed (HTTP %1).").arg(response.statusCode));
    }
    co_return reply;
}

QCoro::Task<ModelerScenarioInterpretation>
LiveNativeModelerClient::interpretScenario(QString prompt, ModelerPerspective perspective,
                                           std::optional<double> observedSpot, AuthHeaders headers)
{
    QJsonObject body{{QStringLiteral("prompt"), prompt},
                     {QStringLiteral("perspective"), ModelerPerspectives::rawValue(perspective)}};
    if (observedSpot && std::isfinite(*observedSpot) && *observedSpot > 0)
        body.insert(QStringLiteral("parameters"),
                    QJsonObject{{QStringLiteral("underlying_price"), *observedSpot}});
    const QJsonObject reply = co_await postJSON(QStringLiteral("/api/modeler/scenario"), body,
                                                std::move(headers), m_timeouts.scenario);
    co_return NativeModelerReplyReaders::readInterpretation(reply, perspective);
}

QString LiveNativeModelerClient::surfacePrompt(const QString& prompt, ModelerStrategy strategy)
{
    if (!prompt.trimmed().isEmpty())
        return prompt;
    return QStringLiteral("Model a ") +
           ModelerStrategies::title(strategy).toLower().replace(u'-', u' ') + u'.';
}

QCoro::Task<ModelerAuthoritativeOutput>
LiveNativeModelerClient::generateSurface(QString prompt, ModelerPerspective perspective,
                                         ModelerInputs inputs, AuthHeaders headers)
{
    const QJsonObject body{
        {QStringLiteral("prompt"), surfacePrompt(prompt, inputs.kind)},
        {QStringLiteral("perspective"), ModelerPerspectives::rawValue(perspective)},
        {QStringLiteral("include_illustration"), false},
        {QStringLiteral("include_static_png"), false},
        {QStringLiteral("request_id"),
         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("parameters"), NativeModelerReplyReaders::parametersDict(inputs)},
    };
    const QJsonObject reply = co_await postJSON(QStringLiteral("/api/modeler/generate"), body,
                                                std::move(headers), m_timeouts.generate);
    co_return NativeModelerReplyReaders::parseVisualizationResult(
        reply, inputs, ModelerPerspectives::resolvedForDisplay(perspective));
}

QCoro::Task<ModelerComparisonReport>
LiveNativeModelerClient::compareScenarios(ModelerInputs scenarioA, ModelerInputs scenarioB,
                                          AuthHeaders headers)
{
    const QJsonObject body{
        {QStringLiteral("scenario_a"), NativeModelerReplyReaders::parametersDict(scenarioA)},
        {QStringLiteral("scenario_b"), NativeModelerReplyReaders::parametersDict(scenarioB)},
        {QStringLiteral("unit_scale"), QStringLiteral("per_share")},
    };
    const QJsonObject reply = co_await postJSON(QStringLiteral("/api/modeler/compare"), body,
                                                std::move(headers), m_timeouts.compare);
    co_return NativeModelerReplyReaders::readComparison(reply, scenarioA, scenarioB);
}
