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

// How a service writes back the request it was sent, in words of its own.
struct ServiceWording
{
    // The time of day ("23:59:59", "23:59:59.5", "21:00:00", UTC) it places the expiry and each
    // ex-date at, on their day; empty: the instants as sent.
    QString closeOfDay;
    // Every figure written to 12 significant digits.
    bool twelveDigits = false;
};

namespace Detail {

inline double toTwelveDigits(double value)
{
    return QString::number(value, 'g', 12).toDouble();
}

// The instant's date at the service's close of day.
inline QJsonValue atClose(const QJsonValue& instant, const QString& closeOfDay)
{
    const QString text = instant.toString();
    return text.left(10) + u'T' + closeOfDay + u'Z';
}

inline QJsonObject closedOnTheirDays(QJsonObject request, const QString& closeOfDay)
{
    request.insert(QStringLiteral("expiration_timestamp"),
                   atClose(request.value(QStringLiteral("expiration_timestamp")), closeOfDay));
    QJsonObject metadata = request.value(QStringLiteral("contract_metadata")).toObject();
    QJsonObject expiry = metadata.value(QStringLiteral("expiration_timestamp")).toObject();
    expiry.insert(QStringLiteral("value"),
                  atClose(expiry.value(QStringLiteral("value")), closeOfDay));
    metadata.insert(QStringLiteral("expiration_timestamp"), expiry);
    request.insert(QStringLiteral("contract_metadata"), metadata);
    QJsonObject dividends = request.value(QStringLiteral("dividends")).toObject();
    QJsonArray cash;
    for (const QJsonValue& row : dividends.value(QStringLiteral("cash_dividends")).toArray()) {
        QJsonObject dividend = row.toObject();
        dividend.insert(QStringLiteral("ex_timestamp"),
                        atClose(dividend.value(QStringLiteral("ex_timestamp")), closeOfDay));
        cash.append(dividend);
    }
    dividends.insert(QStringLiteral("cash_dividends"), cash);
    request.insert(QStringLiteral("dividends"), dividends);
    return request;
}

} // namespace Detail

// A service that values what it is sent: the exhibit's figures under the request of `body` (a
// valuation request) as the service echoes it, so that the valuation is one of the inputs it
// was asked for, in the service's own words where `wording` says so. An authorized quote is
// valued at the exhibit's spot.
inline QByteArray echoedValuation(const QByteArray& body, const ServiceWording& wording = {})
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
    if (wording.twelveDigits) {
        using Detail::toTwelveDigits;
        for (double* figure :
             {&echo.underlyingPrice, &echo.strike, &echo.volatility, &echo.riskFreeRate})
            *figure = toTwelveDigits(*figure);
        if (echo.dividends.continuousYield)
            echo.dividends.continuousYield = toTwelveDigits(*echo.dividends.continuousYield);
        for (CashDividendDTO& dividend : echo.dividends.cashDividends)
            dividend.amount = toTwelveDigits(dividend.amount);
    }
    const QByteArray encoded = ComparativeJSONCodec::encode(response);
    if (wording.closeOfDay.isEmpty())
        return encoded;
    QJsonObject document = QJsonDocument::fromJson(encoded).object();
    QJsonObject artifact = document.value(QStringLiteral("artifact")).toObject();
    artifact.insert(QStringLiteral("request"),
                    Detail::closedOnTheirDays(artifact.value(QStringLiteral("request")).toObject(),
                                              wording.closeOfDay));
    document.insert(QStringLiteral("artifact"), artifact);
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace ComparativeFixtures
