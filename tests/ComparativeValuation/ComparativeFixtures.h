#pragma once

#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationViewModel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The comparative laboratory's fixtures: the compiled-in reference exhibit and the capabilities
// catalogue that tools/comparative writes, JSON surgery on them by key path, and a valuation
// that echoes what it was asked for.
namespace ComparativeFixtures {

inline QByteArray exhibitBytes()
{
    return ComparativeValuationViewModel::compiledReferenceExhibit();
}

inline QJsonObject exhibitObject()
{
    return QJsonDocument::fromJson(exhibitBytes()).object();
}

inline QByteArray capabilitiesBytes()
{
    QFile file(QStringLiteral(COMPARATIVE_FIXTURES "/ComparativeCapabilities.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject capabilitiesObject()
{
    return QJsonDocument::fromJson(capabilitiesBytes()).object();
}

// The status of the offline exhibit shown in place of a service that failed its catalogue:
// `why` is "cannot be reached" or "is not available".
inline QString offlineExhibitNotice(const QString& why)
{
    return QStringLiteral("The comparative service ") + why +
           QStringLiteral(", so the offline reference exhibit is shown (not a live server "
                          "request).");
}

namespace Detail {

inline QJsonValue edited(const QJsonValue& node, QStringList path,
                         const std::optional<QJsonValue>& value)
{
    const QString step = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = step.toInt();
        if (path.isEmpty())
            array[index] = value.value_or(QJsonValue());
        else
            array[index] = edited(array[index], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value)
            object.insert(step, *value);
        else
            object.remove(step);
    } else {
        object.insert(step, edited(object.value(step), path, value));
    }
    return object;
}

} // namespace Detail

// The document with the member at a dotted path ("artifact.result.engines.0.notes") set to a
// value given as JSON text, or removed when the text is empty.
inline QByteArray withMember(const QJsonObject& document, const QString& path,
                             const QByteArray& json)
{
    std::optional<QJsonValue> value;
    if (!json.isEmpty())
        value = QJsonDocument::fromJson("[" + json + "]").array().first();
    const QJsonValue result = Detail::edited(document, path.split(u'.'), value);
    return QJsonDocument(result.toObject()).toJson(QJsonDocument::Compact);
}

// A service that values what it is sent: the exhibit's figures under the request of `body` (a
// valuation request) as the service echoes it, so that the valuation is one of the inputs it
// was asked for. An authorized quote is valued at the exhibit's spot.
inline QByteArray echoedValuation(const QByteArray& body)
{
    const auto sent = ComparativeJSONCodec::decode<ComparativeValuationHttpRequestPayload>(body);
    auto response = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(exhibitBytes());
    ComparativeDomainRequestDTO& echo = response.artifact.request;
    echo.inputMode = sent.inputMode;
    echo.symbol = sent.symbol;
    echo.optionType = sent.optionType;
    echo.contractMetadata.exerciseStyle.value = sent.exerciseStyle;
    echo.underlyingPrice = sent.underlyingPrice.value_or(echo.underlyingPrice);
    echo.strike = sent.strike;
    echo.valuationTimestamp = sent.valuationTimestamp.value_or(echo.valuationTimestamp);
    echo.expirationTimestamp =
        echo.valuationTimestamp.addSecs(qint64(sent.horizonDays.value_or(365)) * 86'400);
    echo.volatility = sent.volatility;
    echo.riskFreeRate = sent.riskFreeRate;
    echo.dividends = sent.dividends;
    echo.crrSteps = sent.crrSteps;
    echo.fdTimeSteps = sent.fdTimeSteps;
    echo.fdSpaceSteps = sent.fdSpaceSteps;
    echo.includeCounterfactualExercise = sent.includeCounterfactualExercise;
    echo.includeConvergence = sent.includeConvergence;
    echo.includeSensitivities = sent.includeSensitivities;
    echo.includeSurface = sent.includeSurface;
    echo.includeHistoricalBsmV1 = sent.includeHistoricalBsmV1;
    return ComparativeJSONCodec::encode(response);
}

} // namespace ComparativeFixtures
