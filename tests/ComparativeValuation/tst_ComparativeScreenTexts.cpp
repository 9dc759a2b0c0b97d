/*
 * Checks the plain functions that turn comparative-valuation records into screen text and colour
 * tones, and the document that names and writes an exported file. Most slots build a small record
 * by hand, pass it to a text function and compare the complete string, so a change in wording,
 * decimals or punctuation shows up here. Two slots are fed by data tables through their _data
 * twins. The last slot leaves pure text behind: it awaits a coroutine that writes to a temporary
 * folder and then reads the bytes back. The slots share no state, so their order does not matter.
 */
#include "ComparativeValuation/ComparativeArtifactExportDocument.h"
#include "ComparativeValuation/ComparativeScreenTexts.h"
#include "support/TestCoroutines.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ComparativeScreenTexts;
using Document = ComparativeArtifactExportDocument;

// QTest stores table columns by metatype, so Tone must be known there before addColumn and QFETCH
// use it. The macro has to stand at global scope, outside the class.
Q_DECLARE_METATYPE(ComparativeScreenTexts::Tone)

class tst_ComparativeScreenTexts : public QObject
{
    Q_OBJECT

private slots:
    void engineStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<Tone>("tone");
        QTest::newRow("computed") << "computed"
                                  << "Computed" << Tone::emerald;
        QTest::newRow("incompatible") << "incompatible"
                                      << "Incompatible" << Tone::violetSoft;
        QTest::newRow("domain restricted") << "domain_restricted"
                                           << "Domain Restricted" << Tone::violetSoft;
        // A status without a tone of its own still gets a readable badge, while its tone falls
        // back to secondaryInk.
        QTest::newRow("outside the table") << "failed"
                                           << "Failed" << Tone::secondaryInk;
        // The badge comes out the same as for "computed", but the tone lookup compares case, so
        // the capitalised word does not earn emerald.
        QTest::newRow("case matters") << "Computed"
                                      << "Computed" << Tone::secondaryInk;
    }

    void engineStatus()
    {
        QFETCH(QString, status);
        QFETCH(QString, badge);
        QFETCH(Tone, tone);
        QCOMPARE(statusBadge(status), badge);
        QCOMPARE(statusTone(status), tone);
    }

    void engineTexts()
    {
        QCOMPARE(roleLabel(QStringLiteral("contract_matched")), QStringLiteral("Contract-Matched"));
        QCOMPARE(roleLabel(QStringLiteral("american_early_exercise_counterfactual")),
                 QStringLiteral("Counterfactual American Exercise"));
        // Roles that roleLabel does not know are not title-cased as statuses are; they come out as
        // "Not Applicable".
        QCOMPARE(roleLabel(QStringLiteral("benchmark")), QStringLiteral("Not Applicable"));
        QCOMPARE(heroValue(1.5), QStringLiteral("$1.5000 / sh"));
        QCOMPARE(controlVariateLine(20.00186957), QStringLiteral("Control Variate: $20.0019"));
        QCOMPARE(extrinsicLine(0.25), QStringLiteral("Extrinsic: +0.2500"));
        // extrinsicLine writes the sign in both directions, so a positive amount carries a plus
        // that heroValue leaves out.
        QCOMPARE(extrinsicLine(-0.25), QStringLiteral("Extrinsic: -0.2500"));
        QCOMPARE(heroValue(0.125), QStringLiteral("$0.1250 / sh"));
    }

    void provenance()
    {
        QCOMPARE(
            provenanceHeadline(false),
            QStringLiteral("Theoretical Deterministic Valuation \u00b7 Not an Executable Market "
                           "Price"));
        ComparativeValuationResponseDTO response;
        // The detail line rounds the spot to two decimals instead of cutting it: 512.345 is
        // expected as 512.35.
        response.artifact.request.underlyingPrice = 512.345;
        response.artifact.request.spotProvenance.inputClassification = QStringLiteral("authorized");
        response.artifact.request.spotProvenance.source = QStringLiteral("sip");
        // Mixed case on purpose: each word is expected with a capital first letter and the rest in
        // lower case, giving "European Style".
        response.artifact.result.contractExerciseStyle = QStringLiteral("EUROPEAN style");
        response.artifact.result.dividendTreatment = QStringLiteral("cash_schedule");
        QCOMPARE(provenanceDetail(response),
                 QStringLiteral("Spot 512.35 \u00b7 Classification: authorized \u00b7 Source: sip "
                                "\u00b7 Contract: European Style (cash_schedule)"));
    }

    void placeholders()
    {
        ComparativeValuationResultDTO result;
        QCOMPARE(surfacePlaceholder(result),
                 std::optional(QStringLiteral("2D comparative surface unavailable for this "
                                              "specification.")));
        // A reason sent with the result replaces the general sentence checked above.
        result.surfaceUnavailableReason = QStringLiteral("Cash schedule.");
        QCOMPARE(surfacePlaceholder(result), std::optional(QStringLiteral("Cash schedule.")));
        // The reason is still set here, so this shows that a surface which is present wins over it
        // and no placeholder remains.
        result.surface = ComparativeSurfaceDTO{};
        QVERIFY(!surfacePlaceholder(result));
        QCOMPARE(convergencePlaceholder(result),
                 std::optional(QStringLiteral("Convergence study omitted in this artifact.")));
        result.sensitivities = SensitivitySweepsDTO{};
        QVERIFY(!sensitivityPlaceholder(result));
    }

    void inspectorTexts()
    {
        QCOMPARE(greekCell(std::nullopt), QStringLiteral("\u2014"));
        QCOMPARE(greekCell(-0.77807787), QStringLiteral("-0.7781"));
        // Spreads keep five decimals where Greeks keep four: 0.22193453 becomes 0.22193.
        QCOMPARE(spreadCell(0.22193453), QStringLiteral("0.22193"));

        HistoricalBsmV1AuditDTO audit;
        audit.floorClamped = false;
        QCOMPARE(auditBadge(audit), QStringLiteral("No Floor Clamping"));
        QCOMPARE(auditBadgeTone(audit), Tone::emerald);
        QVERIFY(!auditValues(audit) && !auditDistortion(audit));
        audit.historicalModelValue = 20.0;
        QVERIFY(!auditValues(audit)); // both values or neither
        audit.rawEuropeanValue = 16.98236202;
        // The three audit numbers belong together: 20.0 - 16.98236202 = 3.01763798, shown as
        // +3.0176.
        audit.priceDistortionVsEuropean = 3.01763798;
        audit.greekTaylorInconsistency = true;
        QCOMPARE(auditValues(audit), std::optional(QStringLiteral("bsm_v1: $20.0000 vs European: "
                                                                  "$16.9824")));
        QCOMPARE(auditDistortion(audit),
                 std::optional(QStringLiteral("Price distortion: +3.0176 \u00b7 Greek Taylor "
                                              "mismatch: Yes")));

        // Aggregate initialisation follows the order of declaration: category, severity, title,
        // detail, measured spread. The headline uses only the severity, capitalised, and the
        // title.
        DisagreementDiagnosticDTO finding{QStringLiteral("numerical_discretization"),
                                          QStringLiteral("warning"), QStringLiteral("Spread"),
                                          QString(), std::nullopt};
        QCOMPARE(disagreementHeadline(finding), QStringLiteral("Warning: Spread"));
        QCOMPARE(disagreementTone(QStringLiteral("warning")), Tone::violetSoft);
        QCOMPARE(disagreementTone(QStringLiteral("critical")), Tone::crimson);
        QCOMPARE(disagreementTone(QStringLiteral("info")), Tone::primary);

        // A digest of 64 characters is cut to its first 20 and closed with one ellipsis character,
        // 21 in all.
        QCOMPARE(digestPrefix(QString(64, u'a')), QString(20, u'a') + u'\u2026');
        // A default-constructed replay is not reproduced, so it reads as a mismatch until the flag
        // is set.
        ComparativeReplayDTO replay;
        QCOMPARE(replayBadge(replay), QStringLiteral("Replay Mismatch"));
        QCOMPARE(replayBadgeTone(replay), Tone::crimson);
        replay.reproduced = true;
        QCOMPARE(replayBadge(replay), QStringLiteral("Replay Verified \u00b7 0.0 Drift"));
        QCOMPARE(savedSnapshotsHeading(8), QStringLiteral("Saved Snapshots (8)"));
        // The time is built in local time, so the expected 21:05 does not depend on the time zone
        // of the machine. The British locale gives the 24-hour form.
        QCOMPARE(savedTime(QDateTime(QDate(2026, 11, 16), QTime(21, 5), Qt::LocalTime),
                           QLocale(QLocale::English, QLocale::UnitedKingdom)),
                 QStringLiteral("21:05"));
    }

    // The symbol part is cut at 40 characters: in the last row the kept markup letters "bBOLDb"
    // are 6, and 34 letters S fill the rest before the fixed suffix.
    void suggestedFileNames_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("json");
        QTest::newRow("plain") << "SPY"
                               << "SPY-comparative-valuation.json";
        QTest::newRow("lower case stays") << "spy"
                                          << "spy-comparative-valuation.json";
        QTest::newRow("blanks dropped") << "  SPY "
                                        << "SPY-comparative-valuation.json";
        // Slashes go, and so do the dots left at the front: "../../etc/x" becomes "....etcx" and
        // then "etcx". Dots further inside stay, as the BRK.B row shows.
        QTest::newRow("no way out of the folder") << "../../etc/x"
                                                  << "etcx-comparative-valuation.json";
        QTest::newRow("no hidden file") << ".hidden"
                                        << "hidden-comparative-valuation.json";
        QTest::newRow("separators and controls") << "A\\B:C*\n"
                                                 << "ABC-comparative-valuation.json";
        QTest::newRow("dots and dashes inside stay") << "BRK.B-1_x"
                                                     << "BRK.B-1_x-comparative-valuation.json";
        QTest::newRow("empty") << ""
                               << "-comparative-valuation.json";
        // A symbol a page long would give a name no panel shows whole and no disk takes.
        QTest::newRow("a page long, over lines, behind markup")
            << "<b>BOLD</b>\n" + QString(3000, u'S')
            << "bBOLDbS" + QString(33, u'S') + "-comparative-valuation.json";
    }

    void suggestedFileNames()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, json);
        QCOMPARE(Document::suggestedFileName(symbol, Document::ContentType::json), json);
        // Removing the five characters of ".json" leaves the shared stem, so one column serves
        // both content types.
        QCOMPARE(Document::suggestedFileName(symbol, Document::ContentType::plainText),
                 json.chopped(5) + QStringLiteral(".md"));
    }

    void writingIsAtomic()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.json"));
        const Document first{QStringLiteral("{\"\u00e9\": 1}"), Document::ContentType::json};
        // write() reports through its result: nullopt means success, a text is the reason for
        // failure.
        QCOMPARE(await(first.write(path)), std::nullopt);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared as bytes, which pins UTF-8: the accented letter takes two bytes in the file.
        QCOMPARE(file.readAll(), QStringLiteral("{\"\u00e9\": 1}").toUtf8());
        file.close();

        // A write that cannot happen says so and leaves nothing behind.
        const std::optional<QString> failure =
            await(first.write(folder.filePath(QStringLiteral("no/such/dir/b.json"))));
        // The message names the file alone, without its folder. What follows the colon is left
        // unchecked because it is the system's wording.
        QVERIFY(failure &&
                failure->startsWith(QStringLiteral("\"b.json\" could not be written: ")));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("no/such/dir/b.json"))));
    }
};

// The guiless main creates a core application only, so the test runs without a display.
QTEST_GUILESS_MAIN(tst_ComparativeScreenTexts)
#include "tst_ComparativeScreenTexts.moc"
