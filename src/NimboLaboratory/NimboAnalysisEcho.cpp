/*
 * Decides whether an analysis answers its request, by mode first and subject second. mismatch asks
 * answersSeries, which compares a live symbol directly and looks a dataset's subject up by its
 * bundled series name, and words a refusal only when that check fails.
 */
#include "NimboLaboratory/NimboAnalysisEcho.h"

#include "NimboLaboratory/NimboLabScreenTexts.h"
#include "Platform/OutsideText.h"

namespace NimboAnalysisEcho {

namespace {

QString lettersAndDigits(QStringView text)
{
    QString kept;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            kept.append(c.toUpper());
    return kept;
}

// The synthetic series is one whatever the dataset travels beside it, and the synthetic dataset
// is that series in any mode but live equity.
bool answersSeries(const NimboLabAnalysisResponse& analysis, const NimboLabAnalyzeRequest& request)
{
    const QString& subject = analysis.subject.identifier;
    // A live request without a symbol is held to SPY.
    if (request.mode == NimboLabMode::liveEquity)
        return analysis.mode == NimboLabMode::liveEquity &&
               sameSubject(subject, request.symbol.value_or(QStringLiteral("SPY")));
    // A benchmark request for syntheticRegimeDemo counts as synthetic too, so the analysis must
    // then come back in synthetic mode.
    const bool synthetic = request.mode == NimboLabMode::synthetic ||
                           request.datasetId == NimboDatasetID::syntheticRegimeDemo;
    if (analysis.mode != (synthetic ? NimboLabMode::synthetic : NimboLabMode::benchmark))
        return false;
    const std::optional<NimboDatasetID> named = datasetNamed(subject);
    // A subject that names no known dataset passes on its mode alone. For a SPY benchmark request,
    // "spy" passes, while "GOOG" names another dataset and is refused.
    return !named || *named == (synthetic ? NimboDatasetID::syntheticRegimeDemo : request.datasetId);
}

} // namespace

QString seriesIdentifier(NimboDatasetID dataset)
{
    switch (dataset) {
    case NimboDatasetID::panel242Benchmark:
        return QStringLiteral("PANEL242");
    case NimboDatasetID::goog20042018Benchmark:
        return QStringLiteral("GOOG");
    case NimboDatasetID::spy20082018Benchmark:
        return QStringLiteral("SPY");
    case NimboDatasetID::syntheticRegimeDemo:
        return QStringLiteral("SYNTH_REGIME");
    }
    return QString();
}

bool sameSubject(QStringView one, QStringView other)
{
    const QString kept = lettersAndDigits(one);
    // Identifiers without a letter or digit, such as "-" and "_", all reduce to nothing; the empty
    // check keeps them from matching each other.
    return !kept.isEmpty() && kept == lettersAndDigits(other);
}

std::optional<NimboDatasetID> datasetNamed(QStringView identifier)
{
    for (const NimboDatasetID dataset : NimboDatasetIDs::allCases)
        if (sameSubject(identifier, seriesIdentifier(dataset)))
            return dataset;
    return std::nullopt;
}

std::optional<QString> mismatch(const NimboLabAnalysisResponse& analysis,
                                const NimboLabAnalyzeRequest& request)
{
    if (answersSeries(analysis, request))
        return std::nullopt;
    return QStringLiteral("The service answered with the analysis of ") +
           OutsideText::quoted(analysis.subject.identifier) + QStringLiteral(" (") +
           NimboLabModes::displayName(analysis.mode) + QStringLiteral("), not of ") +
           NimboLabScreenTexts::requestedSeries(request) + QStringLiteral(" as asked.");
}

} // namespace NimboAnalysisEcho
