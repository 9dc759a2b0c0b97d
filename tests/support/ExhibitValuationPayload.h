#pragma once

#include "ComparativeValuation/ComparativeRequestModels.h"

#include <QDateTime>

// The request for the bundled exhibit's option (a one-year American put, spot 80, strike 100,
// volatility 20 %, rate 5 %, no dividends), as the comparative form sends it: what the client
// tests and the failure benchmark ask a loopback server to value.
inline ComparativeValuationHttpRequestPayload exhibitValuationPayload()
{
    ComparativeValuationHttpRequestPayload payload;
    payload.schemaVersion = QStringLiteral("1.0");
    payload.inputMode = QStringLiteral("hypothetical");
    payload.symbol = QStringLiteral("SYNTH");
    payload.optionType = QStringLiteral("put");
    payload.exerciseStyle = QStringLiteral("american");
    payload.underlyingPrice = 80;
    payload.strike = 100;
    payload.valuationTimestamp = QDateTime(QDate(2026, 11, 16), QTime(21, 0), Qt::UTC);
    payload.horizonDays = 365;
    payload.volatility = 0.2;
    payload.riskFreeRate = 0.05;
    payload.dividends.treatment = QStringLiteral("continuous_yield");
    payload.dividends.continuousYield = 0.0;
    payload.dividends.kind = QStringLiteral("user_supplied");
    payload.crrSteps = 400;
    payload.fdTimeSteps = 400;
    payload.fdSpaceSteps = 400;
    return payload;
}
