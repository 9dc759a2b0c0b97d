#pragma once

#include "Architecture/ConsoleServiceClient.h"
#include "DerivativesModeler/NativeModelerReplyReaders.h"
#include "DerivativesModeler/NativeModelerServicing.h"

#include <QJsonObject>
#include <QUrl>
#include <chrono>

// How long each modeler endpoint may take.
struct LiveNativeModelerTimeouts
{
    std::chrono::milliseconds scenario{std::chrono::seconds(25)};
    std::chrono::milliseconds generate{std::chrono::seconds(60)};
    std::chrono::milliseconds compare{std::chrono::seconds(25)};
};

// The modeler's client of the research service: one JSON POST per operation to
// "/api/modeler/scenario", "/api/modeler/generate" or "/api/modeler/compare" on the standard
// base URL, refused before sending when the allow-check refuses the endpoint. It keeps no state
// between requests.
class LiveNativeModelerClient : public NativeModelerServicing
{
public:
    using Timeouts = LiveNativeModelerTimeouts;

    // No base URL, or one the allow-check refuses: the standard resolution (ServiceEndpoints).
    // Tests shorten the time-outs.
    explicit LiveNativeModelerClient(HttpTransport& transport,
                                     const std::optional<QString>& baseUrlText = std::nullopt,
                                     Timeouts timeouts = {});

    const QUrl& baseURL() const { return m_service.baseURL(); }
    const Timeouts& timeouts() const { return m_timeouts; }

    QCoro::Task<ModelerScenarioInterpretation> interpretScenario(QString prompt,
                                                                 ModelerPerspective perspective,
                                                                 std::optional<double> observedSpot,
                                                                 AuthHeaders headers) override;
    QCoro::Task<ModelerComparisonReport> compareScenarios(ModelerInputs scenarioA,
                                                          ModelerInputs scenarioB,
                                                          AuthHeaders headers) override;
    QCoro::Task<ModelerAuthoritativeOutput> generateSurface(QString prompt,
                                                            ModelerPerspective perspective,
                                                            ModelerInputs inputs,
                                                            AuthHeaders headers) override;

    // The parameters object and the reply readers, under the names the assistant also uses.
    static QJsonObject parametersDict(const ModelerInputs& inputs)
    {
        return NativeModelerReplyReaders::parametersDict(inputs);
    }
    static std::optional<ModelerInputs> parseInputs(const std::optional<QJsonObject>& parameters)
    {
        return NativeModelerReplyReaders::parseInputs(parameters);
    }
    static NativeModelerReplyReaders::PlotSurfaces
    parsePlotlySurfaces(const std::optional<QJsonObject>& plot, const ModelerInputs& inputs,
                        ModelerPerspective perspective)
    {
        return NativeModelerReplyReaders::parsePlotlySurfaces(plot, inputs, perspective);
    }
    static ModelerAuthoritativeOutput
    parseVisualizationResult(const QJsonObject& result, const ModelerInputs& fallbackInputs,
                             ModelerPerspective fallbackPerspective)
    {
        return NativeModelerReplyReaders::parseVisualizationResult(result, fallbackInputs,
                                                                   fallbackPerspective);
    }

    // The prompt sent for a surface: the user's own unless it is blank, then "Model a long
    // straddle." from the strategy's title.
    static QString surfacePrompt(const QString& prompt, ModelerStrategy strategy);

    // The body of a successful reply as the object it must be. A body that is not one JSON
    // object, or that holds more than the console reads, is no answer of the service: it fails
    // with a decodingError that says what was wrong, so nothing of it is ever shown as the
    // service's verified result. Pure: the operations read their replies off the window's thread.
    static QJsonObject replyObject(const QByteArray& body);

private:
    // The reply's body; throws on a refused endpoint, a transport failure or a status outside
    // 200 to 299.
    QCoro::Task<QByteArray> postJSON(QString path, QJsonObject body, AuthHeaders headers,
                                     std::chrono::milliseconds timeout);

    ConsoleServiceClient m_service;
    Timeouts m_timeouts;
};
