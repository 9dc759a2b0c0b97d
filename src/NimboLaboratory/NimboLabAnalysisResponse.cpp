/*
 * Converts an analysis to and from JSON through the field lists its record types declare in
 * jsonFields.
 */
#include "NimboLaboratory/NimboLabAnalysisResponse.h"

namespace NimboLabAnalysis {

NimboLabAnalysisResponse decode(const QByteArray& document)
{
    return Json::decode<NimboLabAnalysisResponse>(document);
}

QByteArray encodePretty(const NimboLabAnalysisResponse& analysis)
{
    return Json::encodePretty(analysis);
}

} // namespace NimboLabAnalysis
