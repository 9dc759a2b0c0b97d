/*
 * Pins down how a modeler scenario is named, filled in, turned into option legs, and read from and
 * written to JSON. Table-driven slots come in pairs: the one ending in _data declares typed
 * columns and rows, and its partner fetches those columns by the same names and runs once per row.
 * Leg tests build a scenario with fixed market figures, ask it for its legs and compare them as
 * one line of text, so type, strike, sign, label and order are checked together. Rejection tests
 * start from one complete JSON scenario and spoil a single key of it. The slots share constants
 * but no mutable state, so they can run in any order.
 */
#include "DerivativesModeler/ModelerInputs.h"
#include "DerivativesModeler/ModelerPerspective.h"
#include "DerivativesModeler/ModelerPresets.h"
#include "DerivativesModeler/ModelerStrategy.h"
#include "Platform/JsonRecord.h"
#include "Platform/NumberFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <cmath>
#include <limits>

using Strikes = QList<double>;

namespace {

// "call 140 +1 Long $140 Call | call 150 -1 Short $150 Call"
QString describe(const QList<ModelerLeg>& legs)
{
    QStringList parts;
    // The strike is written in its shortest form beside the label, which rounds to whole dollars,
    // so a strike of 149.1 labelled $149 shows both values. The plus sign is added by hand because
    // QString::number writes a sign for negative numbers alone.
    for (const ModelerLeg& leg : legs)
        parts.append(QStringLiteral("%1 %2 %3%4 %5")
                         .arg(ModelerOptionRights::rawValue(leg.optionType),
                              NumberFormat::shortest(leg.strike),
                              leg.quantity > 0 ? QStringLiteral("+") : QString(),
                              QString::number(leg.quantity), leg.label));
    return parts.join(QStringLiteral(" | "));
}

// Fixes 30 days, 30 % volatility, a 4.5 % rate and no dividend, so a row varies just the strategy,
// the spot and the strikes. The initializer is positional: reordering the fields of ModelerInputs
// would silently change what these numbers mean.
ModelerInputs scenario(ModelerStrategy kind, double underlying, Strikes strikes)
{
    return ModelerInputs{kind, underlying, std::move(strikes), 30, 30, 4.5, 0};
}

// Has to stay valid in full: the rejection rows each change one key of it, and a second faulty key
// could raise a different error from the one a row expects.
const QByteArray completeScenarioJson =
    R"({"kind":"bull_call_spread","underlying":142,"strikes":[140,150],
    "dteDays":45,"ivPct":38,"ratePct":4.5,"dividendPct":0})";

} // namespace

// Qt Test calls each private slot as a test, except those ending in _data, which it calls to fill
// the table of the slot they are named after.
class tst_ModelerCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void strategyRawValuesAreExact()
    {
        // Runs over allCases, so a newly added strategy is checked here for a name that reads back
        // to itself and for one label per strike.
        for (ModelerStrategy strategy : ModelerStrategies::allCases) {
            QCOMPARE(ModelerStrategies::fromRawValue(ModelerStrategies::rawValue(strategy)),
                     strategy);
            QCOMPARE(ModelerStrategies::strikeLabels(strategy).size(),
                     ModelerStrategies::strikeCount(strategy));
        }
        // Lookup is exact: another letter case gives no strategy, just as an unknown name does.
        QCOMPARE(ModelerStrategies::fromRawValue(u"Long_Call"), std::nullopt);
        QCOMPARE(ModelerStrategies::fromRawValue(u"butterfly"), std::nullopt);
        QCOMPARE(ModelerStrategies::title(ModelerStrategy::cashSecuredPut),
                 QStringLiteral("Cash-Secured Put"));
    }

    void defaultStrikes_data()
    {
        QTest::addColumn<ModelerStrategy>("strategy");
        QTest::addColumn<double>("spot");
        QTest::addColumn<Strikes>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("iron condor at 100")
            << ModelerStrategy::ironCondor << 100.0 << Strikes{88, 94, 106, 112};
        QTest::newRow("bull call spread at 100")
            << ModelerStrategy::bullCallSpread << 100.0 << Strikes{97, 105};
        // 0.97 and 1.05 times 142 are 137.74 and 149.1, which land on 137.5 and 149 at the nearest
        // half dollar.
        QTest::newRow("bear put spread at 142 on half dollars")
            << ModelerStrategy::bearPutSpread << 142.0 << Strikes{137.5, 149};
        // At 12 and 6 % either side, half-dollar rounding alone would give 9, 9.5, 10.5 and 11.
        // The expected strikes keep at least a dollar between neighbours, which pushes the later
        // ones up to 10, 11 and 12.
        QTest::newRow("iron condor at 10 spaced a dollar apart")
            << ModelerStrategy::ironCondor << 10.0 << Strikes{9, 10, 11, 12};
        // 9.7 rounds to 9.5 and 10.5 stays, so the two are already a dollar apart and nothing is
        // pushed.
        QTest::newRow("bull call spread at 10")
            << ModelerStrategy::bullCallSpread << 10.0 << Strikes{9.5, 10.5};
        QTest::newRow("long strangle at 100")
            << ModelerStrategy::longStrangle << 100.0 << Strikes{92, 108};
        QTest::newRow("covered call at 100")
            << ModelerStrategy::coveredCall << 100.0 << Strikes{105};
        QTest::newRow("cash-secured put at 100")
            << ModelerStrategy::cashSecuredPut << 100.0 << Strikes{95};
        QTest::newRow("long put at 142.3 to the half dollar")
            << ModelerStrategy::longPut << 142.3 << Strikes{142.5};
        // A spot that is zero, negative or not a number has no usable multiples, so these three
        // rows expect the strikes of a spot of 100.
        QTest::newRow("spot 0 counts as 100")
            << ModelerStrategy::ironCondor << 0.0 << Strikes{88, 94, 106, 112};
        QTest::newRow("negative spot counts as 100")
            << ModelerStrategy::bullCallSpread << -5.0 << Strikes{97, 105};
        QTest::newRow("spot not a number counts as 100")
            << ModelerStrategy::longCall << nan << Strikes{100};
    }

    void defaultStrikes()
    {
        QFETCH(ModelerStrategy, strategy);
        QFETCH(double, spot);
        QFETCH(Strikes, expected);
        QCOMPARE(ModelerStrategies::defaultStrikes(strategy, spot), expected);
    }

    void legs_data()
    {
        QTest::addColumn<ModelerInputs>("inputs");
        QTest::addColumn<QString>("expected");
        using S = ModelerStrategy;
        QTest::newRow("strikes typed high first are ordered")
            << scenario(S::bullCallSpread, 142, {150, 140})
            << "call 140 +1 Long $140 Call | call 150 -1 Short $150 Call";
        QTest::newRow("bull call spread without strikes")
            << scenario(S::bullCallSpread, 100, {})
            << "call 97 +1 Long $97 Call | call 105 -1 Short $105 Call";
        // The fallback for legs differs from defaultStrikes here: the bear put spread takes 0.95
        // and 1.03 of the spot, not 0.97 and 1.05. The legs are listed from the lower strike up,
        // so the short one comes first.
        QTest::newRow("bear put spread falls back to 0.95 and 1.03")
            << scenario(S::bearPutSpread, 100, {})
            << "put 95 -1 Short $95 Put | put 103 +1 Long $103 Put";
        // The shares appear in the label alone; the leg itself is one short call with quantity -1.
        QTest::newRow("covered call without strikes")
            << scenario(S::coveredCall, 100, {}) << "call 105 -1 Long 100 Sh + Short $105 Call";
        QTest::newRow("cash-secured put without strikes")
            << scenario(S::cashSecuredPut, 100, {}) << "put 95 -1 Short $95 Put (Cash-Secured)";
        QTest::newRow("long strangle without strikes")
            << scenario(S::longStrangle, 100, {})
            << "put 92 +1 Long $92 Put | call 108 +1 Long $108 Call";
        QTest::newRow("long straddle without strikes")
            << scenario(S::longStraddle, 100, {})
            << "call 100 +1 Long $100 Call | put 100 +1 Long $100 Put";
        QTest::newRow("long call and long put at the spot")
            << scenario(S::longPut, 100, {}) << "put 100 +1 Long $100 Put";
        // A strike filled in for a missing one is not put on the half-dollar grid: 1.05 times 142
        // stays 149.1 in the leg, while the label shows $149.
        QTest::newRow("missing second strike is 1.05 spot, unrounded")
            << scenario(S::bullCallSpread, 142, {140})
            << "call 140 +1 Long $140 Call | call 149.1 -1 Short $149 Call";
        // Too few strikes discard all those given. The defaults come from the spot: 0.88, 0.94,
        // 1.06 and 1.12 times 215 are 189.2, 202.1, 227.9 and 240.8, rounded to 189, 202, 228 and
        // 241.
        QTest::newRow("iron condor with three strikes uses its defaults")
            << scenario(S::ironCondor, 215, {195, 205, 225})
            << "put 189 +1 Long $189 Put Wing | put 202 -1 Short $202 Put | call 228 -1 Short $228 "
               "Call | call 241 +1 Long $241 Call Wing";
        // Sorting gives 190, 200, 210, 230, 240, and the highest is dropped, although it was typed
        // first.
        QTest::newRow("iron condor with five strikes sorts and keeps the lowest four")
            << scenario(S::ironCondor, 215, {240, 190, 200, 230, 210})
            << "put 190 +1 Long $190 Put Wing | put 200 -1 Short $200 Put | call 210 -1 Short $210 "
               "Call | call 230 +1 Long $230 Call Wing";
        // Rounding half to even would give $142 here, so the row tells the two rules apart.
        QTest::newRow("label rounds half dollars away from zero")
            << scenario(S::longCall, 142, {142.5}) << "call 142.5 +1 Long $143 Call";
        // The first strike as typed is used, not the lowest, unlike the iron condor, which sorts
        // before it picks.
        QTest::newRow("extra strikes beyond the count are ignored")
            << scenario(S::longCall, 100, {90, 80}) << "call 90 +1 Long $90 Call";
        // 1e300 is far above the 64-bit limit of about 9.2e18, and converting such a double to an
        // integer is undefined in C++, so the label has to fall back to exponent form.
        QTest::newRow("a strike beyond 64-bit integers keeps a readable label")
            << scenario(S::longCall, 100, {1e300}) << "call 1e+300 +1 Long $1e+300 Call";
    }

    void legs()
    {
        QFETCH(ModelerInputs, inputs);
        QFETCH(QString, expected);
        QCOMPARE(describe(inputs.legs()), expected);
    }

    // Every comparison with NaN is false, which breaks the ordering std::sort requires if NaN is
    // compared with a plain less-than. With the two NaN values placed last, the lowest four are
    // 195, 205, 225 and 235.
    void ironCondorSortsStrikesThatAreNotNumbersLast()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const ModelerInputs condor =
            scenario(ModelerStrategy::ironCondor, 215, {nan, 235, 195, nan, 225, 205});
        const QList<ModelerLeg> legs = condor.legs();
        // A failed QCOMPARE leaves the slot, so the indexing below is reached with four legs
        // present.
        QCOMPARE(legs.size(), 4);
        QCOMPARE(legs[0].strike, 195.0);
        QCOMPARE(legs[3].strike, 235.0);
    }

    // The identity joins type, strike, quantity and label with hyphens. The strike keeps a decimal
    // even when whole, and the double hyphen in the second one is a separator followed by the
    // minus of -1.
    void legIdentityWritesTheStrikeAsADouble()
    {
        const QList<ModelerLeg> legs =
            scenario(ModelerStrategy::bullCallSpread, 142, {140, 149.1}).legs();
        QCOMPARE(legs[0].id(), QStringLiteral("call-140.0-1-Long $140 Call"));
        QCOMPARE(legs[1].id(), QStringLiteral("call-149.1--1-Short $149 Call"));
    }

    void inputsJsonRoundTrip()
    {
        const ModelerInputs original{
            ModelerStrategy::ironCondor, 215.25, {195, 205, 225, 235}, 45, 26, 4.5, 1.25};
        const QByteArray text = Json::encodePretty(original);
        QCOMPARE(Json::decode<ModelerInputs>(text), original);
        // The extra parentheses around the expected value keep the preprocessor from splitting the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(Json::decode<ModelerInputs>(completeScenarioJson),
                 (ModelerInputs{ModelerStrategy::bullCallSpread, 142, {140, 150}, 45, 38, 4.5, 0}));
    }

    void inputsJsonRejects_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        QTest::addColumn<QString>("expected");
        // The placeholder takes the path of the offending value, so these rows check where the
        // error is reported as well as its wording.
        const QString outOfRange =
            QStringLiteral("The number is outside the range the modeler can use (at %1).");
        const QString notWholeDays =
            QStringLiteral("Expected a whole number of days from 0 to 36500 (at dteDays).");
        QTest::newRow("missing dividendPct")
            << "dividendPct" << QJsonValue(QJsonValue::Undefined)
            << QStringLiteral("Missing key \"dividendPct\" (at the top level).");
        QTest::newRow("fractional dteDays") << "dteDays" << QJsonValue(30.5) << notWholeDays;
        QTest::newRow("unknown kind")
            << "kind" << QJsonValue(QStringLiteral("butterfly"))
            << QStringLiteral("\"butterfly\" is not a strategy of the modeler (at kind).");
        QTest::newRow("kind in other letter case")
            << "kind" << QJsonValue(QStringLiteral("Bull_Call_Spread"))
            << QStringLiteral("\"Bull_Call_Spread\" is not a strategy of the modeler (at kind).");
        QTest::newRow("strikes not an array")
            << "strikes" << QJsonValue(140)
            << QStringLiteral("Expected an array but found a number (at strikes).");
        QTest::newRow("underlying as text")
            << "underlying" << QJsonValue(QStringLiteral("142"))
            << QStringLiteral("Expected a number but found text (at underlying).");
        // 1e30 is a whole number but does not fit an int, and it must give the same message as a
        // fraction or a negative count.
        QTest::newRow("dteDays of 1e30") << "dteDays" << QJsonValue(1e30) << notWholeDays;
        QTest::newRow("negative dteDays") << "dteDays" << QJsonValue(-3) << notWholeDays;
        // The path names the element, counted from zero, because the first strike of the pair is
        // valid.
        QTest::newRow("strike of 1e300") << "strikes" << QJsonValue(QJsonArray{140, 1e300})
                                         << outOfRange.arg(QStringLiteral("strikes[1]"));
        // Reading is stricter than defaultStrikes: a spot of zero is refused here instead of
        // counting as 100.
        QTest::newRow("underlying of zero")
            << "underlying" << QJsonValue(0) << outOfRange.arg(QStringLiteral("underlying"));
        QTest::newRow("volatility of 1e6 percent")
            << "ivPct" << QJsonValue(1e6) << outOfRange.arg(QStringLiteral("ivPct"));
        QTest::newRow("rate of 1e20 percent")
            << "ratePct" << QJsonValue(1e20) << outOfRange.arg(QStringLiteral("ratePct"));
        // A default-constructed QJsonValue is null, not undefined, so the key stays present and
        // the error concerns its type, not its absence.
        QTest::newRow("dividend null")
            << "dividendPct" << QJsonValue()
            << QStringLiteral("Expected a number but found null (at dividendPct).");
    }

    void inputsJsonRejects()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        // Parsed afresh for each row, so one row's change cannot carry over to the next.
        QJsonObject object = QJsonDocument::fromJson(completeScenarioJson).object();
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        try {
            Json::decode<ModelerInputs>(Json::Reader(object, QString()));
            // Reached when decoding returns normally, which would mean the spoiled scenario was
            // accepted.
            QFAIL("the scenario must not read");
        } catch (const Json::DecodeError& error) {
            QCOMPARE(error.description(), expected);
        }
    }

    void inputsEqualityIsExact()
    {
        const ModelerInputs a = scenario(ModelerStrategy::bullCallSpread, 142, {140, 150});
        ModelerInputs reordered = a;
        // Both orders would produce the same legs, yet equality compares the strikes as they were
        // typed.
        reordered.strikes = {150, 140};
        QVERIFY(a != reordered);
        ModelerInputs notANumber = a;
        notANumber.ivPct = std::numeric_limits<double>::quiet_NaN();
        // NaN differs from itself, so a scenario holding one must as well; a shortcut in the
        // comparison that treats the same object as equal would fail here.
        QVERIFY(notANumber != notANumber);
    }

    void serverPerspectiveNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<ModelerPerspective>>("expected");
        using P = ModelerPerspective;
        QTest::newRow("time_surface_3d") << "time_surface_3d" << std::optional(P::time);
        QTest::newRow("time") << "time" << std::optional(P::time);
        QTest::newRow("structure_decomposition_3d")
            << "structure_decomposition_3d" << std::optional(P::structure);
        QTest::newRow("volatility_view") << "volatility_view" << std::optional(P::volatility);
        QTest::newRow("payoff_2d") << "payoff_2d" << std::optional(P::payoff);
        QTest::newRow("auto") << "auto" << std::optional(P::automatic);
        // Unrecognised names give an empty result and do not fall back to the automatic
        // perspective, which has to be named by "auto".
        QTest::newRow("other letter case") << "Time_View" << std::optional<P>();
        QTest::newRow("unknown name") << "heatmap" << std::optional<P>();
    }

    void serverPerspectiveNames()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<ModelerPerspective>, expected);
        QCOMPARE(ModelerPerspectives::fromServer(name), expected);
        QCOMPARE(ModelerPerspectives::fromServer(std::nullopt), std::nullopt);
    }

    void presetsOpenOnTheBullCallSpread()
    {
        const QList<ModelerPreset>& presets = ModelerPresets::all();
        QCOMPARE(presets.size(), 8);
        QCOMPARE(presets.first().title, QStringLiteral("Bull call spread"));
        // The first preset holds the same figures as completeScenarioJson, and its position in the
        // list is part of what is tested.
        QCOMPARE(presets.first().inputs,
                 (ModelerInputs{ModelerStrategy::bullCallSpread, 142, {140, 150}, 45, 38, 4.5, 0}));
        // Every preset holds exactly its strategy's strikes, so its blurb describes its legs.
        for (const ModelerPreset& preset : presets)
            QVERIFY2(preset.inputs.strikes.size() ==
                         ModelerStrategies::strikeCount(preset.inputs.kind),
                     qPrintable(preset.title));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_ModelerCatalogue)
#include "tst_ModelerCatalogue.moc"
