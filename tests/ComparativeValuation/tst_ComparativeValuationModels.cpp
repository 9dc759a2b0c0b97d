/*
 * Pins how comparative-valuation records are read from JSON, written back, compared and
 * identified. Most tests start from a reference exhibit: its figures are checked one by one, then
 * against each other, then through a write and a second read. The table-driven tests alter one
 * member at a dotted path and expect either a successful decode or an exact error text. Further
 * tests cover the request payload, the error envelope, error wording, record ids and equality.
 * Each test decodes or builds its own records, so the slots can run in whatever order and alter
 * their copies freely.
 */
#include "ComparativeFixtures.h"
#include "ComparativeValuation/ComparativeCapabilitiesModels.h"
#include "ComparativeValuation/ComparativeJSONCodec.h"
#include "ComparativeValuation/ComparativeValuationAPIError.h"
#include "ComparativeValuation/ComparativeValuationModels.h"

#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <limits>

using ComparativeFixtures::withMember;

namespace {

// Decodes afresh on each call and returns by value, so a test may change its copy. Keep the result
// in a variable before taking references or pointers into it.
ComparativeValuationResponseDTO exhibit()
{
    return ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(
        ComparativeFixtures::exhibitBytes());
}

// Returns the error text, or an empty string when decoding went through, so one comparison covers
// both outcomes. Only Json::DecodeError is caught; another exception reaches QTest and fails the
// test.
QString decodeFailure(const std::function<void()>& decode)
{
    try {
        decode();
    } catch (const Json::DecodeError& error) {
        return error.description();
    }
    return QString();
}

// Whether the member at a dotted path exists in a document.
bool hasMember(const QJsonObject& document, const QString& path)
{
    // Walks down one step at a time. For "artifact.result.engines.2" it looks up three keys and
    // then takes element 2 of the array.
    QJsonValue node = document;
    for (const QString& step : path.split(u'.')) {
        if (node.isArray()) {
            node = node.toArray().at(step.toInt());
        } else {
            // contains() asks for the key and not for a value, so a member written as null counts
            // as present. The round-trip checks rely on that difference.
            if (!node.toObject().contains(step))
                return false;
            node = node.toObject().value(step);
        }
    }
    return true;
}

// The spot price and the continuous yield are deliberately not set. The encoding tests build on
// their absence, so setting either here would break them.
ComparativeValuationHttpRequestPayload quotePayload()
{
    ComparativeValuationHttpRequestPayload payload;
    payload.schemaVersion = QStringLiteral("1.0");
    payload.inputMode = QStringLiteral("authorized_quote");
    payload.symbol = QStringLiteral("SPY");
    payload.optionType = QStringLiteral("call");
    payload.exerciseStyle = QStringLiteral("american");
    payload.strike = 500;
    payload.valuationTimestamp = QDateTime(QDate(2026, 11, 16), QTime(21, 0), Qt::UTC);
    payload.horizonDays = 30;
    payload.volatility = 0.18;
    payload.riskFreeRate = 0.045;
    payload.dividends.treatment = QStringLiteral("cash_schedule");
    payload.dividends.kind = QStringLiteral("user_supplied");
    // One cash dividend is enough to show how list entries are written and to be found again after
    // decoding.
    payload.dividends.cashDividends = {
        {QDateTime(QDate(2026, 11, 30), QTime(21, 0), Qt::UTC), 1.75}};
    payload.crrSteps = 400;
    payload.fdTimeSteps = 200;
    payload.fdSpaceSteps = 200;
    return payload;
}

// The keys of an object in the order the writer put them.
QStringList writtenKeys(const QByteArray& text, int indent)
{
    // Matches a key only at the start of a line, after blanks. That suits the codec's output,
    // which puts each member on its own line; it would find nothing useful in compact JSON.
    static const QRegularExpression key(QStringLiteral("^ *\"([a-z0-9_]+)\":"));
    QStringList keys;
    for (const QByteArray& line : text.split('\n')) {
        const QString lineText = QString::fromUtf8(line);
        const auto match = key.match(lineText);
        // The position of the first quote equals the indentation, four blanks per level, and so
        // selects the depth. Keys of different objects at the same depth end up in one list.
        if (match.hasMatch() && lineText.indexOf(u'"') == indent)
            keys.append(match.captured(1));
    }
    return keys;
}

} // namespace

// The bodies follow outside the class. QTest pairs a slot with its _data twin by name and runs it
// once per row, so the two must be renamed together.
class tst_ComparativeValuationModels : public QObject
{
    Q_OBJECT

private slots:
    void referenceExhibitHoldsTheContractAndHeadlineFigures();
    void referenceExhibitAddsUp();
    void referenceExhibitRoundTrips();
    void responseVariantsThatDecode_data();
    void responseVariantsThatDecode();
    void responseRefusals_data();
    void responseRefusals();
    void capabilitiesVariants_data();
    void capabilitiesVariants();
    void errorEnvelope();
    void payloadEncoding();
    void payloadWithoutOptionalFieldsDecodes();
    void errorTexts_data();
    void errorTexts();
    void identities();
    void equalityIsFieldByField();
};

// Compares the decoded exhibit with literal figures, so a field that is read from the wrong key or
// dropped shows up at once. Checks on optionals come before they are dereferenced.
void tst_ComparativeValuationModels::referenceExhibitHoldsTheContractAndHeadlineFigures()
{
    const ComparativeValuationResponseDTO response = exhibit();
    const ComparativeValuationArtifactDTO& artifact = response.artifact;
    QCOMPARE(artifact.artifactType, QStringLiteral("yarvo_comparative_valuation_artifact"));
    QCOMPARE(artifact.artifactVersion, QStringLiteral("1.0"));
    // Reading keeps the 379 milliseconds; they are lost only on writing, as the round-trip test
    // shows.
    QCOMPARE(artifact.generatedAt, QDateTime(QDate(2026, 11, 26), QTime(16, 34, 7, 379), Qt::UTC));
    QVERIFY(!artifact.executableMarketPrice);
    // Sixty-four lower-case hexadecimal digits, the form of a SHA-256 digest. Only the form is
    // tested, so the digests may change with the fixture.
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    QVERIFY(digest.match(artifact.inputSha256).hasMatch());
    QVERIFY(digest.match(artifact.outputSha256).hasMatch());
    QVERIFY(artifact.environmentProvenance.quantlibVersion.has_value());

    const ComparativeDomainRequestDTO& request = artifact.request;
    QCOMPARE(request.inputMode, QStringLiteral("hypothetical"));
    QCOMPARE(request.symbol, QStringLiteral("SYNTH"));
    QCOMPARE(request.optionType, QStringLiteral("put"));
    QCOMPARE(request.underlyingPrice, 80.0);
    QCOMPARE(request.strike, 100.0);
    QCOMPARE(request.valuationTimestamp, QDateTime(QDate(2026, 11, 16), QTime(21, 0), Qt::UTC));
    QCOMPARE(request.expirationTimestamp, QDateTime(QDate(2027, 11, 16), QTime(21, 0), Qt::UTC));
    QCOMPARE(request.volatility, 0.2);
    QCOMPARE(request.riskFreeRate, 0.05);
    // A yield of zero is a stated value and must not be confused with an absent one, hence the
    // comparison with an engaged optional.
    QCOMPARE(request.dividends.continuousYield, std::optional(0.0));
    QCOMPARE(request.dividends.kind, QStringLiteral("user_supplied"));
    QCOMPARE(request.dividends.source, std::optional(QStringLiteral("Hull benchmark assumption")));
    QVERIFY(!request.dividends.asOf);
    QCOMPARE(request.crrSteps, 400);
    QCOMPARE(request.fdTimeSteps, 400);
    QCOMPARE(request.fdSpaceSteps, 400);
    QVERIFY(request.includeCounterfactualExercise && request.includeConvergence &&
            request.includeSensitivities && request.includeSurface &&
            request.includeHistoricalBsmV1);
    QCOMPARE(request.contractMetadata.exerciseStyle.value,
             std::optional(QStringLiteral("american")));

    const ComparativeValuationResultDTO& result = artifact.result;
    // From 16 November 2026 to 16 November 2027 are 365 days, and 365 / 365 under ACT/365 gives
    // exactly 1.0.
    QCOMPARE(result.horizonYears, 1.0);
    QCOMPARE(result.daysToExpiration, 365.0);
    QVERIFY(result.isWholeDayHorizon);
    QCOMPARE(result.timeConvention, QStringLiteral("ACT/365"));
    QCOMPARE(result.contractExerciseStyle, QStringLiteral("american"));
    QCOMPARE(result.dividendTreatment, QStringLiteral("continuous_yield"));
    QCOMPARE(result.computeTimeMs, 1352.081);

    // The Part's headline figures, to the printed precision.
    QCOMPARE(result.engines.size(), 3);
    // engine() looks an entry up by its id and returns a pointer into the result, so the pointers
    // hold only as long as the response does. They are checked together before the first use.
    const EngineValuationDTO* european = result.engine(QStringLiteral("bsm_european_v2"));
    const EngineValuationDTO* lattice = result.engine(QStringLiteral("crr_american_v1"));
    const EngineValuationDTO* fd = result.engine(QStringLiteral("american_fd_v1"));
    QVERIFY(european && lattice && fd);
    QCOMPARE(european->modelValue, std::optional(16.98236202));
    QCOMPARE(european->applicabilityRole, QStringLiteral("european_lower_bound_benchmark"));
    QCOMPARE(lattice->modelValue, std::optional(20.0));
    // The lattice carries two figures: the raw value 20.0 and the control-variate value, which
    // lies slightly above it. Later checks depend on which of the two is used.
    QCOMPARE(lattice->controlVariateValue, std::optional(20.00186957));
    QCOMPARE(lattice->effectiveCrrSteps, std::optional(400));
    QCOMPARE(lattice->exerciseRegion, std::optional(true));
    QCOMPARE(fd->modelValue, std::optional(20.00000005));
    QCOMPARE(fd->fdTimeSteps, std::optional(400));
    QCOMPARE(fd->fdSpaceSteps, std::optional(400));
    for (const EngineValuationDTO& engine : result.engines)
        QCOMPARE(engine.status, QStringLiteral("computed"));
    // Fields that do not apply to the European engine are absent.
    QVERIFY(!european->effectiveCrrSteps && !european->controlVariateValue &&
            !european->gammaSource && !european->exerciseRegion && !european->limitationCode);

    QStringList greeks;
    for (const GreekComparisonRowDTO& row : result.greeksComparison.rows)
        greeks.append(row.greek);
    // The list is compared in order, so the sequence of the rows is pinned along with their names.
    QCOMPARE(greeks, (QStringList{"delta", "gamma", "theta_per_day", "vega_per_vol_point",
                                  "rho_per_rate_point"}));

    const EarlyExerciseDecompositionDTO& early = result.earlyExercise;
    // For this put the intrinsic value is strike less spot: 100 - 80 = 20.
    QCOMPARE(early.immediateIntrinsic, 20.0);
    QCOMPARE(early.europeanReferenceValue, std::optional(16.98236202));
    // The spot lies inside the exercise region: the American value is the intrinsic value, not
    // the lattice's control-variate value.
    QCOMPARE(early.americanValue, std::optional(20.0));
    // The American value less the European reference: 20 - 16.98236202 = 3.01763798.
    QCOMPARE(early.earlyExercisePremium, std::optional(3.01763798));
    QVERIFY(early.earlyExerciseOptimalNow);
    QCOMPARE(early.hullRegimeClassification,
             QStringLiteral("positive_interest_carry_put_incentive"));
    QCOMPARE(early.criticalExerciseBoundary.size(), 25);
    // The first point lies one lattice step from expiration: 365 days / 400 steps = 0.9125 days.
    QCOMPARE(early.criticalExerciseBoundary.first().daysToExpiration, 0.9125);
    QCOMPARE(early.criticalExerciseBoundary.first().criticalSpot, std::optional(97.5976));
    QCOMPARE(early.criticalExerciseBoundary.last().daysToExpiration, 365.0);

    QVERIFY(result.convergence);
    QList<int> steps;
    for (const CrrConvergenceRowDTO& row : result.convergence->crrLadder)
        steps.append(row.steps);
    // Each rung doubles the one before. The rung of 400 must stay in the list, because the next
    // test looks it up to compare it with the engine.
    QCOMPARE(steps, (QList<int>{50, 100, 200, 400, 800, 1600}));
    QList<int> meshes;
    for (const FdConvergenceRowDTO& row : result.convergence->fdLadder)
        meshes.append(row.timeSteps);
    // Here too the rung of 400 is needed: it has the same mesh as the finite-difference engine and
    // is compared with it in the next test.
    QCOMPARE(meshes, (QList<int>{100, 200, 400, 800}));

    QVERIFY(result.sensitivities);
    QStringList axes;
    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes)
        axes.append(series.axis);
    QCOMPARE(axes, (QStringList{"underlying_price", "volatility", "risk_free_rate",
                                "days_to_expiration"}));

    QVERIFY(result.surface);
    const ComparativeSurfaceDTO& surface = *result.surface;
    QCOMPARE(surface.underlyingPrices.size(), 21);
    QCOMPARE(surface.underlyingPrices.first(), 57.6);
    QCOMPARE(surface.underlyingPrices.last(), 128.0);
    // Spot and strike are exact knots of the axis. The next test finds the spot with indexOf,
    // which compares for equality and would miss a value that is merely close.
    QVERIFY(surface.underlyingPrices.contains(80.0) && surface.underlyingPrices.contains(100.0));
    QCOMPARE(surface.daysToExpiration.size(), 12);
    QCOMPARE(surface.daysToExpiration.first(), 0.0);
    QCOMPARE(surface.daysToExpiration.last(), 365.0);
    // The grids are stored by rows of days and columns of spots: 12 rows with 21 values each. The
    // loop goes over pointers, so no grid is copied.
    for (const auto* grid : {&surface.europeanValueGrid, &surface.americanCrrValueGrid,
                             &surface.earlyExercisePremiumGrid, &surface.intrinsicGrid}) {
        QCOMPARE(grid->size(), 12);
        for (const QList<double>& row : *grid)
            QCOMPARE(row.size(), 21);
    }
    QCOMPARE(surface.surfaceEngines, (QList<QString>{"bsm_european_v2", "crr_american_v1"}));
    // The surface has its own, coarser lattice of 150 steps, separate from the 400 steps of the
    // engine.
    QCOMPARE(surface.crrSurfaceSteps, 150);
    QCOMPARE(surface.currentUnderlying, 80.0);
    QCOMPARE(surface.currentDaysToExpiration, 365.0);

    QStringList findings;
    for (const DisagreementDiagnosticDTO& finding : result.disagreements)
        findings.append(finding.category + u'/' + finding.severity);
    // Category and severity are joined into one text per finding, so a single comparison pins
    // both, together with the order and number of findings.
    QCOMPARE(findings, (QStringList{"exercise_right/warning", "numerical_discretization/info",
                                    "numerical_discretization/info", "epistemic_boundary/info",
                                    "boundary_sensitivity/critical"}));

    QVERIFY(result.historicalBsmV1Audit);
    QCOMPARE(result.historicalBsmV1Audit->status, QStringLiteral("computed"));
    QCOMPARE(result.historicalBsmV1Audit->historicalModelValue, std::optional(20.0));
    QCOMPARE(result.historicalBsmV1Audit->rawEuropeanValue, std::optional(16.98236202));
    // The figures above show the clamping: the raw European value 16.98 lies below the intrinsic
    // value 20, and the audit's historical value is 20.
    QVERIFY(result.historicalBsmV1Audit->floorClamped);

    QVERIFY(response.markdownReport.startsWith(
        QStringLiteral("# Yarvo Comparative Valuation Report \u2014 SYNTH 100 PUT\n")));
}

void tst_ComparativeValuationModels::referenceExhibitAddsUp()
{
    // The figures come from one computation: the decomposition reconstructs the American value,
    // the lattice rung at 400 steps is the engine, the sweeps pass through the contract's point.
    const ComparativeValuationResultDTO result = exhibit().artifact.result;
    // The result above is a copy of its own, so this reference and the engine pointers below
    // remain valid to the end of the test.
    const EarlyExerciseDecompositionDTO& early = result.earlyExercise;
    // The parts are intrinsic value, signed carry and premium. With 20 and 3.01763798 adding up to
    // 20, the carry must be about -3.01763798. The tolerance absorbs the rounding of the printed
    // figures.
    QVERIFY(std::abs(early.immediateIntrinsic + *early.europeanSignedCarry +
                     *early.earlyExercisePremium - *early.americanValue) < 1e-8);
    QCOMPARE(early.reconstructedAmericanValue, early.americanValue);
    const EngineValuationDTO* lattice = result.engine(QStringLiteral("crr_american_v1"));
    for (const CrrConvergenceRowDTO& row : result.convergence->crrLadder)
        if (row.steps == 400)
            QCOMPARE(std::optional(row.controlVariateValue), lattice->controlVariateValue);
    // The finite-difference engine and its ladder's rung of the same mesh: one scheme, one
    // figure for the value and the grid Greeks.
    const EngineValuationDTO* fd = result.engine(QStringLiteral("american_fd_v1"));
    for (const FdConvergenceRowDTO& row : result.convergence->fdLadder)
        if (row.timeSteps == 400) {
            // Wrapping the rung's value makes both sides optionals, which are compared with ==.
            // QCOMPARE's tolerance for plain doubles does not apply, so the figures have to be
            // identical.
            QCOMPARE(std::optional(row.modelValue), fd->modelValue);
            QCOMPARE(std::optional(row.delta), fd->greeks->delta);
            QCOMPARE(std::optional(row.gamma), fd->greeks->gamma);
        }
    // Every sweep passes through the contract's point, where the spot lies inside the exercise
    // region: the lattice exercises (its raw value is the decomposition's American value), no
    // control-variate value is attached, and the premium is the decomposition's.
    QVERIFY(early.earlyExerciseOptimalNow);
    for (const SensitivityAxisSeriesDTO& series : result.sensitivities->axes) {
        // The current x must occur among the points exactly; there is no search for the nearest
        // one. A miss gives end(), which is checked before the iterator is used.
        const auto current =
            std::find_if(series.points.begin(), series.points.end(),
                         [&](const auto& p) { return p.xValue == series.currentX; });
        QVERIFY2(current != series.points.end(), qPrintable(series.axis));
        // Whatever the axis, the current point describes the same contract, so each of the four
        // sweeps has to show the same lattice value, 20.0.
        QCOMPARE(current->crrAmericanV1Value, lattice->modelValue);
        QCOMPARE(current->crrAmericanV1Value, early.americanValue);
        QVERIFY2(!current->crrAmericanV1CvValue, qPrintable(series.axis));
        QCOMPARE(current->earlyExercisePremium, early.earlyExercisePremium);
        QCOMPARE(current->bsmEuropeanV2Value, std::optional(16.98236202));
        QVERIFY2(current->americanFdV1Value, qPrintable(series.axis)); // a cross-check knot
    }
    // The surface's cell at the contract's point holds the same American value.
    const ComparativeSurfaceDTO& surface = *result.surface;
    // The first index is the row, found from the days, and the second is the column, found from
    // the spots. Swapping them would read another cell or run past the 12 rows.
    const qsizetype day = surface.daysToExpiration.indexOf(result.daysToExpiration);
    const qsizetype spot = surface.underlyingPrices.indexOf(80.0);
    QCOMPARE(std::optional(surface.americanCrrValueGrid[day][spot]), early.americanValue);
    // One boundary: the decomposition, the surface curve and the critical finding agree at the
    // one-year horizon.
    const std::optional<double> critical = early.criticalExerciseBoundary.last().criticalSpot;
    // The last entries are compared because both curves end at the contract's 365 days.
    QCOMPARE(surface.exerciseBoundaryCurve.last().daysToExpiration, 365.0);
    QCOMPARE(surface.exerciseBoundaryCurve.last().criticalSpot, critical);
    const auto finding =
        std::find_if(result.disagreements.begin(), result.disagreements.end(),
                     [](const auto& d) { return d.category == u"boundary_sensitivity"; });
    QVERIFY(finding != result.disagreements.end() && finding->measuredSpread && critical);
    // The spread of this finding is the distance from the spot to the boundary, so spot plus
    // spread gives the critical price.
    QVERIFY(std::abs(80.0 + *finding->measuredSpread - *critical) < 1e-9);
    // The sentence shown to the reader must quote the same boundary, with a dollar sign and four
    // decimals.
    QVERIFY(finding->detail.contains(QStringLiteral("$%1").arg(*critical, 0, 'f', 4)));
}

// Writes the exhibit, reads it back and compares. One loss is expected, the fraction of the
// generation time, so that field is handled apart before the records are compared as a whole.
void tst_ComparativeValuationModels::referenceExhibitRoundTrips()
{
    const ComparativeValuationResponseDTO response = exhibit();
    const QByteArray written = ComparativeJSONCodec::encode(response);
    QCOMPARE(ComparativeJSONCodec::encode(response), written); // one text per record
    const auto again = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(written);
    // Written in whole seconds: the generation time loses its fraction and nothing else changes.
    QVERIFY(written.contains("\"generated_at\": \"2026-11-26T16:34:07Z\""));
    // 16:34:07.379 less 379 ms is 16:34:07.000, which is what the written text holds.
    QCOMPARE(again.artifact.generatedAt, response.artifact.generatedAt.addMSecs(-379));
    // With the one known difference evened out, == covers the remaining fields of the response.
    ComparativeValuationResponseDTO sameInstant = response;
    sameInstant.artifact.generatedAt = again.artifact.generatedAt;
    QVERIFY(again == sameInstant);
    // Absent optionals are left out, never written as null.
    QVERIFY(!written.contains("null"));
    // The headline test found this field absent on the European engine; here its key must not
    // appear anywhere in the text.
    QVERIFY(!written.contains("\"limitation_code\""));
    // Keys sorted at every level.
    QCOMPARE(writtenKeys(written, 4), (QStringList{"artifact", "markdown_report"}));
    // Eight blanks are the second level. The report at the top level is plain text and adds no
    // keys, so the list holds the artifact's members alone.
    QCOMPARE(writtenKeys(written, 8),
             (QStringList{"artifact_type", "artifact_version", "disclaimer",
                          "environment_provenance", "executable_market_price", "generated_at",
                          "input_sha256", "output_sha256", "request", "result"}));
}

// Each row replaces one member of the exhibit. Empty bytes remove the member, "null" keeps the key
// with a null value, and other bytes are the JSON put in its place.
void tst_ComparativeValuationModels::responseVariantsThatDecode_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("no convergence study") << "artifact.result.convergence" << QByteArray();
    QTest::newRow("sweeps null") << "artifact.result.sensitivities" << QByteArray("null");
    QTest::newRow("no surface") << "artifact.result.surface" << QByteArray();
    QTest::newRow("no audit") << "artifact.result.historical_bsm_v1_audit" << QByteArray("null");
    QTest::newRow("no QuantLib version")
        << "artifact.environment_provenance.quantlib_version" << QByteArray();
    QTest::newRow("no disagreements found") << "artifact.result.disagreements" << QByteArray("[]");
    // The whole engine is replaced. The new one leaves out the model value and the Greeks, which
    // an engine that could not price the contract does not have.
    QTest::newRow("incompatible engine without value or Greeks")
        << "artifact.result.engines.2"
        << QByteArray(R"({"engine_id": "american_fd_v1", "display_name": "FD",
            "exercise_style_modeled": "american", "dividend_model": "cash_schedule",
            "status": "incompatible", "applicability_role": "contract_matched",
            "incompatibility_reason": "Cash dividends are not supported.", "notes": []})");
    QTest::newRow("engine with some Greeks")
        << "artifact.result.engines.0.greeks" << QByteArray(R"({"delta": -0.5})");
    // An empty object is not the same as no object: the key is expected again in the written text,
    // even though no Greek is known.
    QTest::newRow("engine with an empty Greeks object")
        << "artifact.result.engines.0.greeks" << QByteArray("{}");
    QTest::newRow("comparison row without the lattice")
        << "artifact.result.greeks_comparison.rows.0.crr_american_v1" << QByteArray("null");
    QTest::newRow("empty critical boundary")
        << "artifact.result.early_exercise.critical_exercise_boundary" << QByteArray("[]");
    QTest::newRow("boundary point without a spot")
        << "artifact.result.early_exercise.critical_exercise_boundary.3.critical_spot"
        << QByteArray("null");
    // Lattice rungs may lack gamma, while a finite-difference rung without it is refused in the
    // table further down.
    QTest::newRow("lattice rung without gamma")
        << "artifact.result.convergence.crr_ladder.2.gamma" << QByteArray();
    QTest::newRow("lattice rung without theta")
        << "artifact.result.convergence.crr_ladder.2.theta_per_day" << QByteArray();
    QTest::newRow("sweep point with only x and intrinsic")
        << "artifact.result.sensitivities.axes.0.points.0"
        << QByteArray(R"({"x_value": 40, "intrinsic_value": 60})");
    QTest::newRow("axis without a sweep mesh")
        << "artifact.result.sensitivities.axes.1.fd_sweep_mesh" << QByteArray();
    QTest::newRow("axis without points")
        << "artifact.result.sensitivities.axes.1.points" << QByteArray("[]");
    // Decoding does not compare the row lengths with the axes: 2 values pass where the axis has
    // 21. Code that indexes a grid cannot take the full width for granted.
    QTest::newRow("grid row shorter than the spot axis")
        << "artifact.result.surface.european_value_grid.4" << QByteArray("[1, 2]");
    QTest::newRow("audit without values")
        << "artifact.result.historical_bsm_v1_audit"
        << QByteArray(R"({"engine_id": "bsm_v1", "status": "incompatible",
            "incompatibility_reason": "Cash schedule.", "floor_clamped": false,
            "greek_taylor_inconsistency": false, "explanation": "n/a"})");
    // A contract fact may have no value, but its kind is required, as the refusals show.
    QTest::newRow("contract fact without a value")
        << "artifact.request.contract_metadata.settlement.value" << QByteArray("null");
    QTest::newRow("generated in whole seconds")
        << "artifact.generated_at" << QByteArray(R"("2026-11-16T21:00:00Z")");
    // The offset is accepted: 22:00:00.5 at +01:00 is 21:00:00.5 in UTC.
    QTest::newRow("generated with an offset")
        << "artifact.generated_at" << QByteArray(R"("2026-11-16T22:00:00.5+01:00")");
    QTest::newRow("an integer where a real belongs")
        << "artifact.result.compute_time_ms" << QByteArray("1352");
}

void tst_ComparativeValuationModels::responseVariantsThatDecode()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, json);
    // Starts from the untouched exhibit in each row, so a row differs from a valid reply in one
    // member only.
    const QByteArray document = withMember(ComparativeFixtures::exhibitObject(), path, json);
    ComparativeValuationResponseDTO response;
    // The lambda assigns to the response outside it, so the test gets both the error text and, on
    // success, the decoded record.
    const QString failure = decodeFailure([&] {
        response = ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(document);
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // What was left out or null is written back without the key.
    const QJsonObject written =
        QJsonDocument::fromJson(ComparativeJSONCodec::encode(response)).object();
    // For removed and null members the key must be gone after writing; for the other rows it must
    // be there again. Only the key is looked for, not its value.
    if (json.isEmpty() || json == "null")
        QVERIFY2(!hasMember(written, path), qPrintable(path));
    else
        QVERIFY2(hasMember(written, path), qPrintable(path));
}

// The expected text is complete and includes the place of the error. Paths given with dots come
// back with brackets for list positions: "engines.1" is reported as "engines[1]".
void tst_ComparativeValuationModels::responseRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // An empty list of disagreements decodes, as the table above shows; a missing one does not.
    // The service has to state that it found none.
    QTest::newRow("result without disagreements")
        << "artifact.result.disagreements" << QByteArray()
        << "Missing key \"disagreements\" (at artifact.result).";
    QTest::newRow("engine without notes")
        << "artifact.result.engines.1.notes" << QByteArray()
        << "Missing key \"notes\" (at artifact.result.engines[1]).";
    QTest::newRow("finite-difference rung without gamma")
        << "artifact.result.convergence.fd_ladder.0.gamma" << QByteArray()
        << "Missing key \"gamma\" (at artifact.result.convergence.fd_ladder[0]).";
    QTest::newRow("axis without points")
        << "artifact.result.sensitivities.axes.2.points" << QByteArray()
        << "Missing key \"points\" (at artifact.result.sensitivities.axes[2]).";
    QTest::newRow("audit without the floor flag")
        << "artifact.result.historical_bsm_v1_audit.floor_clamped" << QByteArray()
        << "Missing key \"floor_clamped\" (at artifact.result.historical_bsm_v1_audit).";
    QTest::newRow("audit without the Taylor flag")
        << "artifact.result.historical_bsm_v1_audit.greek_taylor_inconsistency" << QByteArray()
        << "Missing key \"greek_taylor_inconsistency\" (at "
           "artifact.result.historical_bsm_v1_audit).";
    QTest::newRow("decomposition without its boundary")
        << "artifact.result.early_exercise.critical_exercise_boundary" << QByteArray()
        << "Missing key \"critical_exercise_boundary\" (at artifact.result.early_exercise).";
    QTest::newRow("request without spot provenance")
        << "artifact.request.spot_provenance" << QByteArray()
        << "Missing key \"spot_provenance\" (at artifact.request).";
    QTest::newRow("request without contract metadata")
        << "artifact.request.contract_metadata" << QByteArray()
        << "Missing key \"contract_metadata\" (at artifact.request).";
    QTest::newRow("request without expiration")
        << "artifact.request.expiration_timestamp" << QByteArray()
        << "Missing key \"expiration_timestamp\" (at artifact.request).";
    QTest::newRow("contract fact without kind")
        << "artifact.request.contract_metadata.settlement.kind" << QByteArray()
        << "Missing key \"kind\" (at artifact.request.contract_metadata.settlement).";
    // Without a zone or offset the text does not name one instant, so it is refused and not taken
    // as local time or UTC.
    QTest::newRow("zone-less timestamp")
        << "artifact.generated_at" << QByteArray(R"("2026-11-16T21:00:00")")
        << "Invalid ISO8601 date: 2026-11-16T21:00:00 (at artifact.generated_at).";
    QTest::newRow("bare date") << "artifact.request.valuation_timestamp"
                               << QByteArray(R"("2026-11-16")")
                               << "Invalid ISO8601 date: 2026-11-16 (at "
                                  "artifact.request.valuation_timestamp).";
    // A null in a required field is reported as the wrong kind of value, which keeps it apart from
    // a key that is missing.
    QTest::newRow("required timestamp null")
        << "artifact.request.spot_provenance.observed_at" << QByteArray("null")
        << "Expected text but found null (at artifact.request.spot_provenance.observed_at).";
    // Text is not converted, even if it reads like a number.
    QTest::newRow("number as text")
        << "artifact.result.engines.0.model_value" << QByteArray(R"("16.98")")
        << "Expected a number but found text (at artifact.result.engines[0].model_value).";
    // The opposite case, an integer for a real field, is accepted above. Here the fraction would
    // be lost, and the message states the range of a 32-bit integer.
    QTest::newRow("fraction where an integer belongs")
        << "artifact.request.crr_steps" << QByteArray("400.5")
        << "Expected an integer between -2147483648 and 2147483647 but found 400.5 (at "
           "artifact.request.crr_steps).";
    QTest::newRow("markdown report missing")
        << "markdown_report" << QByteArray()
        << "Missing key \"markdown_report\" (at the top level).";
}

void tst_ComparativeValuationModels::responseRefusals()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const QByteArray document = withMember(ComparativeFixtures::exhibitObject(), path, json);
    // A document that decodes after all yields an empty text, which differs from the expected one,
    // so a lost check in the decoder fails this test.
    QCOMPARE(decodeFailure(
                 [&] { ComparativeJSONCodec::decode<ComparativeValuationResponseDTO>(document); }),
             expected);
}

// One table holds both outcomes: an empty expectation means that the document decodes, otherwise
// it is the complete error text.
void tst_ComparativeValuationModels::capabilitiesVariants_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // empty: decodes

    QTest::newRow("as written") << "api_version" << QByteArray(R"("1.0")") << QString();
    QTest::newRow("QuantLib unavailable with a reason")
        << "quantlib_unavailable_reason" << QByteArray(R"("not installed")") << QString();
    QTest::newRow("no engines") << "engines" << QByteArray("[]") << QString();
    QTest::newRow("no presets") << "presets" << QByteArray("[]") << QString();
    // Engine ids, exercise styles and dividend treatments are kept as plain text, so words this
    // program does not know pass through and do not block the whole reply.
    QTest::newRow("unknown engine vocabulary")
        << "engines.0" << QByteArray(R"({"engine_id": "heston_mc_v9", "display_name": "?",
            "exercise_styles": ["bermudan"], "dividend_treatments": ["discrete_proportional"],
            "available": false})")
        << QString();
    QTest::newRow("preset without a yield")
        << "presets.0.continuous_yield" << QByteArray() << QString();
    // Preset times stay text and are not parsed on decoding, unlike the timestamps of a valuation
    // reply.
    QTest::newRow("preset valuation time that is no timestamp")
        << "presets.0.valuation_timestamp" << QByteArray(R"("tomorrow, 4pm")") << QString();
    QTest::newRow("presets missing")
        << "presets" << QByteArray() << "Missing key \"presets\" (at the top level).";
    QTest::newRow("disclaimer missing")
        << "disclaimer" << QByteArray() << "Missing key \"disclaimer\" (at the top level).";
    QTest::newRow("preset without cash dividends")
        << "presets.1.cash_dividends" << QByteArray()
        << "Missing key \"cash_dividends\" (at presets[1]).";
}

void tst_ComparativeValuationModels::capabilitiesVariants()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QJsonObject base = ComparativeFixtures::capabilitiesObject();
    // Guards against a fixture that failed to load, which would otherwise show up as puzzling
    // missing keys in the rows below.
    QVERIFY(!base.isEmpty());
    // This case needs three members changed together and the table can change only one, so the
    // other two are set here. The row is found by its name: rename it in both places, or the extra
    // steps are skipped. The same holds for the checks further down.
    if (QTest::currentDataTag() == QByteArrayLiteral("QuantLib unavailable with a reason")) {
        base.insert(QStringLiteral("quantlib_available"), false);
        base.remove(QStringLiteral("quantlib_version"));
    }
    const QByteArray document = withMember(base, path, json);
    CapabilitiesResponseDTO capabilities;
    const QString failure = decodeFailure(
        [&] { capabilities = ComparativeJSONCodec::decode<CapabilitiesResponseDTO>(document); });
    QCOMPARE(failure, expected);
    // For the refused rows the comparison above was the whole test, and the record still has its
    // default contents.
    if (!expected.isEmpty())
        return;
    if (QTest::currentDataTag() == QByteArrayLiteral("unknown engine vocabulary")) {
        QCOMPARE(capabilities.engines.first().engineId, QStringLiteral("heston_mc_v9"));
        QCOMPARE(capabilities.engines.first().exerciseStyles, QList<QString>{"bermudan"});
    }
    if (QTest::currentDataTag() == QByteArrayLiteral("preset valuation time that is no timestamp"))
        QCOMPARE(capabilities.presets.first().valuationTimestamp, QStringLiteral("tomorrow, 4pm"));
    if (QTest::currentDataTag() == QByteArrayLiteral("preset without a yield"))
        QVERIFY(!capabilities.presets.first().continuousYield);
    if (QTest::currentDataTag() == QByteArrayLiteral("QuantLib unavailable with a reason")) {
        QVERIFY(!capabilities.quantlibAvailable && !capabilities.quantlibVersion);
        QCOMPARE(capabilities.quantlibUnavailableReason,
                 std::optional(QStringLiteral("not installed")));
    }
}

void tst_ComparativeValuationModels::errorEnvelope()
{
    const auto onlyMessage =
        ComparativeJSONCodec::decode<APIErrorEnvelopeDTO>(R"({"error": "bad strike"})");
    QCOMPARE(onlyMessage, (APIErrorEnvelopeDTO{QStringLiteral("bad strike"), std::nullopt}));
    // The message is the required part of the envelope. A code on its own is refused, while a
    // message on its own was accepted above.
    QCOMPARE(decodeFailure([] {
                 ComparativeJSONCodec::decode<APIErrorEnvelopeDTO>(R"({"error_code": "x"})");
             }),
             QStringLiteral("Missing key \"error\" (at the top level)."));
    // Pins the exact layout: four blanks of indentation, a line break at the end, and no key for
    // the absent code.
    QCOMPARE(ComparativeJSONCodec::encode(onlyMessage),
             QByteArray("{\n    \"error\": \"bad strike\"\n}\n"));
}

void tst_ComparativeValuationModels::payloadEncoding()
{
    // A quote-mode payload has no spot key at all; a cash schedule writes no yield key.
    const ComparativeValuationHttpRequestPayload quote = quotePayload();
    const QByteArray written = ComparativeJSONCodec::encode(quote);
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    QVERIFY(!object.contains(QStringLiteral("underlying_price")));
    QVERIFY(!object.value(QStringLiteral("dividends"))
                 .toObject()
                 .contains(QStringLiteral("continuous_yield")));
    QCOMPARE(
        writtenKeys(written, 4),
        (QStringList{"crr_steps", "dividends", "exercise_style", "fd_space_steps", "fd_time_steps",
                     "horizon_days", "include_convergence", "include_counterfactual_exercise",
                     "include_historical_bsm_v1", "include_sensitivities", "include_surface",
                     "input_mode", "option_type", "risk_free_rate", "schema_version", "strike",
                     "symbol", "valuation_timestamp", "volatility"}));
    // At eight blanks only the members of the dividends object appear, since it is the payload's
    // one nested object.
    QCOMPARE(writtenKeys(written, 8), (QStringList{"cash_dividends", "kind", "treatment"}));
    // The dividend entries lie deeper: dividends at 4, the list at 8, the opening brace of an
    // entry at 12 and its keys at 16.
    QCOMPARE(writtenKeys(written, 16), (QStringList{"amount", "ex_timestamp"}));

    // Starts as a copy of the quote payload and turns it into the other mode: it gains a spot and
    // a yield and gives up its cash dividends.
    ComparativeValuationHttpRequestPayload hypothetical = quote;
    hypothetical.inputMode = QStringLiteral("hypothetical");
    hypothetical.underlyingPrice = 512.5;
    hypothetical.dividends.treatment = QStringLiteral("continuous_yield");
    hypothetical.dividends.continuousYield = 0.0;
    hypothetical.dividends.cashDividends.clear();
    const QJsonObject withSpot =
        QJsonDocument::fromJson(ComparativeJSONCodec::encode(hypothetical)).object();
    QCOMPARE(withSpot.value(QStringLiteral("underlying_price")).toDouble(), 512.5);
    const QJsonObject dividends = withSpot.value(QStringLiteral("dividends")).toObject();
    // A yield of zero is written as 0, because presence depends on the optional being set and not
    // on the number.
    QCOMPARE(dividends.value(QStringLiteral("continuous_yield")), QJsonValue(0.0));
    // An empty list is written as an empty array, not left out as an absent optional is.
    QCOMPARE(dividends.value(QStringLiteral("cash_dividends")), QJsonValue(QJsonArray()));

    ComparativeValuationHttpRequestPayload broken = quote;
    // JSON has no notation for NaN, so the writer must throw and not put something else in its
    // place.
    broken.volatility = std::numeric_limits<double>::quiet_NaN();
    try {
        ComparativeJSONCodec::encode(broken);
        // Reached only if encode() returned without throwing.
        QFAIL("a payload with a NaN must not be written");
    } catch (const Json::EncodeError& error) {
        // The message has to name the offending field, so that the cause can be found among the
        // many numbers of the payload.
        QVERIFY2(error.description().contains(QStringLiteral("volatility")),
                 qPrintable(error.description()));
    }
}

void tst_ComparativeValuationModels::payloadWithoutOptionalFieldsDecodes()
{
    QJsonObject object =
        QJsonDocument::fromJson(ComparativeJSONCodec::encode(quotePayload())).object();
    // The spot needs no removal, since quotePayload() leaves it unset. That makes three absent
    // fields for the check below.
    object.remove(QStringLiteral("valuation_timestamp"));
    object.remove(QStringLiteral("horizon_days"));
    const auto payload = ComparativeJSONCodec::decode<ComparativeValuationHttpRequestPayload>(
        QJsonDocument(object).toJson());
    QVERIFY(!payload.valuationTimestamp && !payload.horizonDays && !payload.underlyingPrice);
    // Shows that the rest of the payload was still read, with its one cash dividend.
    QCOMPARE(payload.dividends.cashDividends.size(), 1);
}

void tst_ComparativeValuationModels::errorTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("expected");

    using Kind = ComparativeValuationAPIError::Kind;
    QTest::newRow("http with a code")
        << int(Kind::httpError) << std::optional(QStringLiteral("client_validation_error"))
        << "Strike price must be greater than zero."
        << "Server returned HTTP 400 (client_validation_error): Strike price must be greater "
           "than zero.";
    QTest::newRow("http without a code")
        << int(Kind::httpError) << std::optional<QString>() << "upstream down"
        << "Server returned HTTP 502: upstream down";
    // A code that is present but empty is treated like none, so no empty brackets appear in the
    // text.
    QTest::newRow("http with an empty code")
        << int(Kind::httpError) << std::optional(QString()) << "upstream down"
        << "Server returned HTTP 502: upstream down";
    QTest::newRow("decoding") << int(Kind::decodingError) << std::optional<QString>()
                              << "Missing key \"artifact\" (at the top level)."
                              << "Failed to decode server payload: Missing key \"artifact\" (at "
                                 "the top level).";
    QTest::newRow("transport") << int(Kind::transportError) << std::optional<QString>()
                               << "Connection refused"
                               << "Network request failed: Connection refused";
    QTest::newRow("invalid URL") << int(Kind::invalidURL) << std::optional<QString>() << QString()
                                 << "Invalid Comparative Valuation server URL.";
}

void tst_ComparativeValuationModels::errorTexts()
{
    QFETCH(int, kind);
    QFETCH(std::optional<QString>, code);
    QFETCH(QString, detail);
    QFETCH(QString, expected);
    using Error = ComparativeValuationAPIError;
    // The status is no column of the table but follows from the code: 400 for a code with text,
    // 502 otherwise. The expected texts of the HTTP rows are written to match, so a new row has to
    // keep to this rule.
    const int status = code && !code->isEmpty() ? 400 : 502;
    // Kinds not named in the chain end in invalidURL, which takes neither a code nor a detail.
    const Error error = kind == int(Error::Kind::httpError) ? Error::httpError(status, code, detail)
                        : kind == int(Error::Kind::decodingError)  ? Error::decodingError(detail)
                        : kind == int(Error::Kind::transportError) ? Error::transportError(detail)
                                                                   : Error::invalidURL();
    QCOMPARE(error.errorDescription(), expected);
    QVERIFY(error == error);
    // No row uses the detail "other", so the inequality holds for each of them, including the
    // transport row, where only the detail differs.
    QVERIFY(!(error == Error::transportError(QStringLiteral("other"))));
}

void tst_ComparativeValuationModels::identities()
{
    ComparativeValuationArtifactDTO artifact = exhibit().artifact;
    // Twelve characters of each digest and the dash between them: 12 + 1 + 12 = 25.
    QCOMPARE(artifact.id().size(), 25);
    QCOMPARE(artifact.id(), artifact.inputSha256.left(12) + u'-' + artifact.outputSha256.left(12));
    // Digests shorter than twelve characters are used whole, without padding or failure.
    artifact.inputSha256 = QStringLiteral("abcde");
    artifact.outputSha256 = QStringLiteral("0123456");
    QCOMPARE(artifact.id(), QStringLiteral("abcde-0123456"));

    // The id joins the seconds since 1970 and the amount, both written as reals: 0 becomes "0.0"
    // and 3 becomes "3.0".
    QCOMPARE((CashDividendDTO{QDateTime::fromSecsSinceEpoch(0, Qt::UTC), 3}.id()),
             QStringLiteral("0.0-3.0"));
    QCOMPARE((CashDividendDTO{QDateTime(QDate(2026, 11, 16), QTime(21, 0), Qt::UTC), 0.25}.id()),
             QStringLiteral("1794862800.0-0.25"));
    const DisagreementDiagnosticDTO spread{QStringLiteral("exercise_right"),
                                           QStringLiteral("warning"), QStringLiteral("Spread"),
                                           QStringLiteral("a"), std::nullopt};
    // The detail takes no part in the id, so findings with the same category and title share one.
    // Code that uses the id as a unique key has to allow for that.
    DisagreementDiagnosticDTO sameHeading = spread;
    sameHeading.detail = QStringLiteral("b");
    QCOMPARE(spread.id(), QStringLiteral("exercise_right-Spread"));
    QCOMPARE(sameHeading.id(), spread.id());
}

void tst_ComparativeValuationModels::equalityIsFieldByField()
{
    const ComparativeValuationArtifactDTO artifact = exhibit().artifact;
    ComparativeValuationArtifactDTO reordered = artifact;
    // Holds the same engines in another order. Lists are compared position by position, so the
    // records differ.
    std::swap(reordered.result.engines[0], reordered.result.engines[1]);
    QVERIFY(!(reordered == artifact));
    ComparativeValuationArtifactDTO oneGreek = artifact;
    // A difference of 1e-12 in a deeply nested field must be noticed, which rules out a tolerance
    // in the comparison.
    oneGreek.result.engines[2].greeks->rhoPerRatePoint =
        *oneGreek.result.engines[2].greeks->rhoPerRatePoint + 1e-12;
    QVERIFY(!(oneGreek == artifact));
    ComparativeValuationArtifactDTO withNaN = artifact;
    withNaN.result.computeTimeMs = std::numeric_limits<double>::quiet_NaN();
    const ComparativeValuationArtifactDTO copy = withNaN;
    QVERIFY(!(withNaN == copy)); // IEEE: a NaN equals nothing, itself included
    // The counterpart to the NaN case: without a NaN, a copy equals its source.
    QVERIFY(artifact == ComparativeValuationArtifactDTO(artifact));
}

// Makes this file a test program of its own, with a core application and no need for a display.
QTEST_GUILESS_MAIN(tst_ComparativeValuationModels)
#include "tst_ComparativeValuationModels.moc"
