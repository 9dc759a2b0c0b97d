/*
 * Samples a scenario's P&L over its spot range at three horizons, with one pricer and one
 * volatility throughout, so the curves differ only by the time left.
 */
#include "DerivativesModeler/ModelerPayoffCurveSet.h"

#include "DerivativesModeler/ModelerTexts.h"
#include "DerivativesModeler/NativeModelerMath.h"

#include <algorithm>
#include <cmath>

QString ModelerPayoffPoint::id() const
{
    return horizon + u'-' + ModelerTexts::decimalIdentity(spot);
}

// 45 days give (45 + 1) / 2 = 23, and 1 day gives 1. Zero and negative counts end at the floor of
// 1.
int ModelerPayoffCurveSet::midHorizonDays(int dteDays)
{
    // Round half away from zero in 64 bits, so no day count can overflow.
    const qint64 days = dteDays;
    const qint64 half = days >= 0 ? (days + 1) / 2 : -((-days + 1) / 2);
    return int(std::max<qint64>(half, 1));
}

ModelerPayoffCurveSet ModelerPayoffCurveSet::preview(const ModelerInputs& inputs, int steps)
{
    using namespace NativeModelerMath;
    // Keeps the division below from dividing by zero. With 4 steps there are 5 spots and 15
    // points.
    const int intervals = std::max(steps, 1);
    const SpotRange range = spotRangeBounds(inputs);
    const int today = inputs.dteDays;
    const int mid = midHorizonDays(today);
    const QString todayLabel = QStringLiteral("Today (%1d)").arg(today);
    const QString midLabel = QStringLiteral("Mid (%1d)").arg(mid);
    const QString expirationLabel = QStringLiteral("Expiration (0d)");

    const ScenarioPricer pricer(inputs);
    const double sigma = sigmaFromPercent(inputs.ivPct);
    const double todayYears = yearsFromDays(today);
    const double midYears = yearsFromDays(mid);

    ModelerPayoffCurveSet set;
    set.points.reserve(3 * (qsizetype(intervals) + 1));
    // The counter is 64 bits wide so that it can pass even the largest int and end the loop. Both
    // ends of the range are sampled, as j / intervals runs from 0 to exactly 1.
    for (qint64 j = 0; j <= intervals; ++j) {
        const double x = range.low + (double(j) / intervals) * (range.high - range.low);
        set.points.append({todayLabel, x, pricer.pnl(x, todayYears, sigma)});
        set.points.append({midLabel, x, pricer.pnl(x, midYears, sigma)});
        set.points.append({expirationLabel, x, pricer.pnl(x, 0.0, sigma)});
    }
    set.todayDte = today;
    set.midDte = mid;
    return set;
}
