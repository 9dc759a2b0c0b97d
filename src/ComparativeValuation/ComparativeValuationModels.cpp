/*
 * Derives text ids from decoded values and finds an engine's valuation by its id.
 */
#include "ComparativeValuation/ComparativeValuationModels.h"

#include "ComparativeValuation/ComparativeTexts.h"

QString CashDividendDTO::id() const
{
    // Dividing by 1000.0 keeps the milliseconds; a dividend of 0.25 at 1794862800000 ms gets the
    // id "1794862800.0-0.25".
    const double seconds = double(exTimestamp.toMSecsSinceEpoch()) / 1000.0;
    return ComparativeTexts::shortestDecimal(seconds) + u'-' +
           ComparativeTexts::shortestDecimal(amount);
}

const EngineValuationDTO* ComparativeValuationResultDTO::engine(const QString& engineId) const
{
    for (const EngineValuationDTO& candidate : engines)
        if (candidate.engineId == engineId)
            return &candidate;
    return nullptr;
}

QString ComparativeValuationArtifactDTO::id() const
{
    return inputSha256.left(12) + u'-' + outputSha256.left(12);
}
