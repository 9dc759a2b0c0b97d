#pragma once

#include "NimboLaboratory/NimboForecastSource.h"
#include "NimboLaboratory/NimboLabChartData.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboLaboratory/NimboPersistenceFigures.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The laboratory screen's own texts: the summary ribbon, the active-estimator caption, the
// estimator rail's readouts, the inspector's rows and the provenance badge. An absent value reads
// "—".
namespace NimboLabScreenTexts {

struct Tile
{
    QString label;
    QString value;
    QString detail;
    NimboTint tint = NimboTint::electricBlue;
    bool operator==(const Tile&) const = default;
};

using Row = std::pair<QString, QString>;

// The four tiles: expected volatility, the 90% interval, the estimator spread and the regime.
// `detail` is the forecast source's card's at the horizon; the first tile names the estimator the
// forecast shown is named after (the card's own resolved method), or which estimator's forecast
// stands in for one that did not converge and why; the second counts a calibrated interval's
// origins and says when they pool several securities ("pooled: GOOG + SPY") and when its factors
// are borrowed from another estimator's record ("×1.045 borrowed from nimbo_production"), and
// calls a raw interval uncalibrated.
QList<Tile> ribbonTiles(qint64 selectedHorizon, bool calibrated, const NimboForecastSource& source,
                        const HorizonForecastDetail* detail,
                        const DisagreementHorizonSummary* disagreement,
                        const NimboLabAnalysisResponse& analysis);
// "calibration ×1.045 borrowed from nimbo_production's record (ewma's own ×1.292)": a calibrated
// interval widened by factors that were not learned on the forecasts it widens.
QString borrowedCalibrationText(const NimboLabSelections::BorrowedCalibration& borrowed,
                                NameWriter name = nullptr);
// "The calibration pools the walk-forward origins of GOOG and SPY (m = 242); the walk-forward
// calibrated each security on its own origins."
QString pooledCalibrationText(const NimboLabSelections::PooledCalibration& pooled);
// What the trajectory fan says above its plot: which estimator stands in for the one put in front
// and why (NimboForecastSource::note), and, for a calibrated fan widened by factors that were not
// learned on the forecasts it widens, whose they are.
QStringList fanNotes(const NimboLabAnalysisResponse& analysis, const NimboForecastSource& source,
                     bool calibrated);
// "Active Estimator: Gaussian GARCH", and, when the estimator put in front did not converge,
// which one stands in for it or that none does, and why.
QString activeEstimatorCaption(const NimboForecastSource& source, const QString& primaryEstimator);

// An estimator row's second line: the forecast at the horizon, or the ineligibility note.
struct EstimatorReadout
{
    QString text;
    bool ineligible = false;
    bool operator==(const EstimatorReadout&) const = default;
};
std::optional<EstimatorReadout> estimatorReadout(const NimboLabAnalysisResponse& analysis,
                                                 const EstimatorLabCard& card, qint64 horizon);
// What a click on an ineligible card's row says, for the row puts nothing in front: "Student-t
// GARCH is not put in front: it is ineligible (fit did not converge)."; none for an eligible
// card.
std::optional<QString> ineligibleRowNote(const EstimatorLabCard& card);

// The estimators the trajectory chart can overlay, in the rail's order.
inline const QStringList overlayCandidates{QStringLiteral("yang_zhang"), QStringLiteral("ewma"),
                                           QStringLiteral("garch_normal"), QStringLiteral("close")};

QList<Row> subjectRows(const LabSubjectProvenance& subject);
// The τ₉₀ row says when its factor was borrowed from another estimator's record.
QList<Row>
sampleRows(const NimboLabAnalysisResponse& analysis, const HorizonForecastDetail* detail,
           const std::optional<NimboLabSelections::BorrowedCalibration>& borrowed = std::nullopt);
// The violet notes under the sample rows: the detail's calibration fallback and the analysis's.
QStringList sampleNotes(const NimboLabAnalysisResponse& analysis,
                        const HorizonForecastDetail* detail);
QList<Row> reproducibilityRows(const NimboLabAnalysisResponse& analysis);

struct Badge
{
    QString text;
    NimboTint tint = NimboTint::electricBlue;
    bool operator==(const Badge&) const = default;
};
// From the analysis's own mode and subject; the benchmark badge counts the analysis's origins.
Badge provenanceBadge(const NimboLabAnalysisResponse& analysis);

// The series a request asks for, as the strip names it: the dataset's short title, or the
// symbol in live equity ("AAPL (Live Equity)").
QString requestedSeries(const NimboLabAnalyzeRequest& request);

// What the analysis stage says above the ribbon when the analysis on display is not simply the
// service's answer to the strip: an older analysis kept after a failed request for another
// series or a snapshot that could not be restored, a bundled fixture standing in for the
// service (the failure worded as any failed request, its reply behind "Show Details"), the
// opening exhibit, a restored snapshot of a simulated series, or a live analysis whose symbol
// the field no longer holds; and, while a request for another series is on its way, that the
// figures are the previous result, of their own series. A warning for the first three,
// information for the others. Once a
// later request or restore has failed, the fixture's own failure is no longer told, only that
// the analysis kept is that fixture.
struct AnalysisNotice
{
    QString text;
    bool warning = false;
    // What "Show Details" shows: the failed reply behind a fixture's fallback, when it says more.
    QString details;
    bool operator==(const AnalysisNotice&) const = default;
};
struct AnalysisOrigin
{
    bool openingExhibit = false;
    bool restoredSnapshot = false;
    // A snapshot could not be restored since: the analysis shown is the one from before.
    bool failedRestore = false;
    std::optional<NimboFixtureFallback> fixtureFallback;
    std::optional<NimboLabAnalyzeRequest> failedRequest;
    // A request for another series is on its way: the figures shown are the previous result.
    std::optional<NimboLabAnalyzeRequest> seriesOnItsWay;
    // A symbol typed since the live analysis on display was asked for.
    struct SymbolEdit
    {
        QString analysed; // the symbol of the request the console sent
        QString typed;    // the field's, as a request would send it
    };
    std::optional<SymbolEdit> symbolEdit;
};
std::optional<AnalysisNotice> analysisNotice(const NimboLabAnalysisResponse& shown,
                                             const AnalysisOrigin& origin);

} // namespace NimboLabScreenTexts
