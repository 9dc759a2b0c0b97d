#include "NimboLaboratory/NimboLabChartData.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabModels.h"
#include "NimboLaboratory/NimboLabSelections.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <array>
#include <cmath>
#include <random>

using namespace Qt::Literals::StringLiterals;

// The GARCH figures of the bundled forecast fixtures, fitted again here on the returns their final
// fits were made on (tests/NimboLaboratory/data/nimbo_fit_windows.json, written by the
// generator), with a likelihood, an optimiser and a bootstrap of this test's own: a fit that
// converged is the likelihood's maximum, a fit that did not lies where persistence cannot be read,
// and the published bootstrap interval of the persistence agrees with one drawn here.

namespace {

constexpr double annual = 252;
constexpr double degreesOfFreedom = 8;

QString fixtureDirectory()
{
    return QStringLiteral(NIMBO_FIXTURE_DIR);
}

std::vector<double> fitWindow(const QString& resource)
{
    QFile file(QStringLiteral(NIMBO_TEST_DATA_DIR "/nimbo_fit_windows.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<double> returns;
    for (const QJsonValue& value : QJsonDocument::fromJson(file.readAll())[resource].toArray())
        returns.push_back(value.toDouble());
    return returns;
}

NimboLabAnalysisResponse fixture(const QString& resource)
{
    return NimboLabAnalysis::decode(NimboLabFixtures::loadResourceData(
        resource, NimboFixtureBundles{{fixtureDirectory()}}));
}

const EstimatorLabCard* cardOf(const NimboLabAnalysisResponse& analysis, const QString& method)
{
    for (const EstimatorLabCard& card : analysis.estimators)
        if (card.method == method)
            return &card;
    return nullptr;
}

// GARCH(1,1): omega as a multiple of the window's mean squared return v, alpha, beta.
using Parameters = std::array<double, 3>;

// The search box of the fits (tools/forecast/README.md), persistence below 0.9995.
bool insideBox(const Parameters& p)
{
    return p[0] >= 1e-4 && p[0] <= 2 && p[1] >= 1e-6 && p[1] <= 0.5 && p[2] >= 1e-6 &&
           p[2] <= 0.9989 && p[1] + p[2] < 0.9995;
}

struct Garch
{
    std::vector<double> returns;
    bool studentT;
    double meanSquare = 0;

    Garch(std::vector<double> r, bool t) : returns(std::move(r)), studentT(t)
    {
        for (double x : returns)
            meanSquare += x * x / double(returns.size());
    }

    // The log-likelihood; the variance starts at the mean square, as if the session before the
    // window had returned it.
    double logLikelihood(const Parameters& p, double* nextVariance = nullptr) const
    {
        const double omega = p[0] * meanSquare;
        double previousSquare = meanSquare;
        double h = meanSquare;
        double total = 0;
        const double nu = degreesOfFreedom;
        const double tConstant = std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2);
        for (double r : returns) {
            h = omega + p[1] * previousSquare + p[2] * h;
            if (studentT) {
                const double scale2 = h * (nu - 2) / nu;
                total += tConstant - 0.5 * std::log(M_PI * nu * scale2) -
                         (nu + 1) / 2 * std::log1p(r * r / (nu * scale2));
            } else {
                total += -0.5 * (std::log(2 * M_PI * h) + r * r / h);
            }
            previousSquare = r * r;
        }
        if (nextVariance)
            *nextVariance = omega + p[1] * previousSquare + p[2] * h;
        return total;
    }

    double negative(const Parameters& p) const
    {
        return insideBox(p) ? -logLikelihood(p) : std::numeric_limits<double>::infinity();
    }
};

// Nelder-Mead on the negative log-likelihood inside the box.
Parameters nelderMead(const Garch& model, Parameters start)
{
    std::array<Parameters, 4> simplex{start, start, start, start};
    simplex[1][0] *= 1.5;
    simplex[2][1] = std::min(start[1] * 1.5 + 0.01, 0.45);
    simplex[3][2] = std::max(start[2] - 0.05, 0.01);
    std::array<double, 4> values;
    for (int i = 0; i < 4; ++i)
        values[i] = model.negative(simplex[i]);
    const auto along = [](const Parameters& from, const Parameters& to, double t) {
        Parameters p;
        for (int k = 0; k < 3; ++k)
            p[k] = from[k] + t * (to[k] - from[k]);
        return p;
    };
    for (int iteration = 0; iteration < 1500; ++iteration) {
        std::array<int, 4> order{0, 1, 2, 3};
        std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
        const int best = order[0], worst = order[3], second = order[2];
        if (values[worst] - values[best] < 1e-10)
            break;
        Parameters centre{0, 0, 0};
        for (int i : {order[0], order[1], order[2]})
            for (int k = 0; k < 3; ++k)
                centre[k] += simplex[i][k] / 3;
        const Parameters reflected = along(simplex[worst], centre, 2);
        const double reflectedValue = model.negative(reflected);
        if (reflectedValue < values[best]) {
            const Parameters expanded = along(simplex[worst], centre, 3);
            const double expandedValue = model.negative(expanded);
            if (expandedValue < reflectedValue)
                simplex[worst] = expanded, values[worst] = expandedValue;
            else
                simplex[worst] = reflected, values[worst] = reflectedValue;
        } else if (reflectedValue < values[second]) {
            simplex[worst] = reflected, values[worst] = reflectedValue;
        } else {
            const Parameters contracted = along(simplex[worst], centre, 0.5);
            const double contractedValue = model.negative(contracted);
            if (contractedValue < values[worst]) {
                simplex[worst] = contracted, values[worst] = contractedValue;
            } else {
                for (int i : {order[1], order[2], order[3]}) {
                    simplex[i] = along(simplex[best], simplex[i], 0.5);
                    values[i] = model.negative(simplex[i]);
                }
            }
        }
    }
    return *std::min_element(simplex.begin(), simplex.end(), [&](const auto& a, const auto& b) {
        return model.negative(a) < model.negative(b);
    });
}

// The best of a few starts of the test's own choosing.
Parameters maximumLikelihood(const Garch& model)
{
    Parameters best{0.2, 0.1, 0.8};
    for (const Parameters& start : {Parameters{0.1, 0.1, 0.85}, Parameters{0.3, 0.05, 0.7},
                                    Parameters{0.03, 0.05, 0.93}, Parameters{0.8, 0.2, 0.3}}) {
        const Parameters found = nelderMead(model, start);
        if (model.negative(found) < model.negative(best))
            best = found;
    }
    return best;
}

// The card's parameters as the test's: omega from the long-run level the card states.
Parameters parametersOf(const EstimatorLabCard& card, const Garch& model)
{
    const double persistence = *card.alpha + *card.beta;
    const double longRunVariance = std::pow(*card.longRunVolPct / 100, 2) / annual;
    return {longRunVariance * (1 - persistence) / model.meanSquare, *card.alpha, *card.beta};
}

QString describe(const Parameters& p)
{
    return QStringLiteral("omega/v %1, alpha %2, beta %3").arg(p[0]).arg(p[1]).arg(p[2]);
}

} // namespace

class tst_NimboFixtureFits : public QObject
{
    Q_OBJECT

private slots:
    void convergedFitsAreTheLikelihoodsMaximum_data();
    void convergedFitsAreTheLikelihoodsMaximum();
    void fitsThatDidNotConvergeHaveNoPersistenceToRead_data();
    void fitsThatDidNotConvergeHaveNoPersistenceToRead();
    void persistenceIntervalAgreesWithAnIndependentBootstrap_data();
    void persistenceIntervalAgreesWithAnIndependentBootstrap();
};

namespace {

void addFitRows(bool converged)
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("method");
    for (const QString& resource :
         {NimboLabFixtures::goog148Resource, NimboLabFixtures::spy94Resource,
          NimboLabFixtures::panel242Resource, NimboLabFixtures::syntheticRegimeResource}) {
        const NimboLabAnalysisResponse analysis = fixture(resource);
        for (const QString& method : {u"garch_t8"_s, u"garch_normal"_s}) {
            const EstimatorLabCard* card = cardOf(analysis, method);
            if (card && card->converged == converged)
                QTest::addRow("%s %s", qPrintable(resource), qPrintable(method))
                    << resource << method;
        }
    }
}

} // namespace

void tst_NimboFixtureFits::convergedFitsAreTheLikelihoodsMaximum_data()
{
    addFitRows(true);
}

void tst_NimboFixtureFits::convergedFitsAreTheLikelihoodsMaximum()
{
    QFETCH(QString, resource);
    QFETCH(QString, method);
    const std::vector<double> returns = fitWindow(resource);
    QCOMPARE(returns.size(), std::size_t(252));
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const EstimatorLabCard& card = *cardOf(analysis, method);
    QVERIFY(card.alpha && card.beta && card.longRunVolPct && card.spotDailyVolPct);
    const Garch model(returns, method == u"garch_t8");

    const Parameters published = parametersOf(card, model);
    double nextVariance = 0;
    const double atPublished = model.logLikelihood(published, &nextVariance);
    const Parameters found = maximumLikelihood(model);
    const double atFound = model.logLikelihood(found);
    // No point of the box is likelier (beyond the rounding of the published parameters), and
    // the two maxima read the same persistence.
    QVERIFY2(atPublished >= atFound - 1e-3,
             qPrintable(QStringLiteral("published %1 (%2), found %3 (%4)")
                            .arg(atPublished)
                            .arg(describe(published))
                            .arg(atFound)
                            .arg(describe(found))));
    QVERIFY2(std::fabs((found[1] + found[2]) - *card.persistence) < 0.02,
             qPrintable(describe(found)));
    // The next session's volatility is the fitted recursion's.
    QVERIFY2(std::fabs(std::sqrt(annual * nextVariance) * 100 - *card.spotDailyVolPct) < 1e-3,
             qPrintable(QString::number(std::sqrt(annual * nextVariance) * 100)));
}

void tst_NimboFixtureFits::fitsThatDidNotConvergeHaveNoPersistenceToRead_data()
{
    addFitRows(false);
}

// The likelihood leaves the interior: its maximum lies on a side of the box, where a shock's
// persistence is not identified, and so the card publishes nothing that rests on it.
void tst_NimboFixtureFits::fitsThatDidNotConvergeHaveNoPersistenceToRead()
{
    QFETCH(QString, resource);
    QFETCH(QString, method);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const EstimatorLabCard& card = *cardOf(analysis, method);
    const Garch model(fitWindow(resource), method == u"garch_t8");
    const Parameters found = maximumLikelihood(model);
    const bool onASide = found[1] < 5e-3 || found[2] < 5e-3 || found[1] + found[2] > 0.997;
    QVERIFY2(onASide, qPrintable(describe(found)));
    if (found[1] < 5e-3) {
        // Without a shock coefficient, every persistence explains the window as well.
        const double low = model.logLikelihood({0.9, 1e-6, 0.1});
        const double high = model.logLikelihood({0.005, 1e-6, 0.995});
        QVERIFY2(std::fabs(low - high) < 0.05, qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
    }

    QVERIFY(!card.eligible && !card.meanReverting);
    QVERIFY(!card.halfLifeSessions && !card.longRunVolPct);
    QVERIFY(!analysis.trajectories.contains(method));
}

void tst_NimboFixtureFits::persistenceIntervalAgreesWithAnIndependentBootstrap_data()
{
    QTest::addColumn<QString>("resource");
    for (const QString& resource : {NimboLabFixtures::goog148Resource,
                                    NimboLabFixtures::spy94Resource,
                                    NimboLabFixtures::panel242Resource})
        QTest::newRow(qPrintable(resource)) << resource;
}

// Series simulated from the published fit and fitted again here: the 95 % quantile of their
// persistence matches the published upper bound, the lower bounds agree as far as 120 draws
// allow, and the published interval holds its own estimate (the screen flags one that does not).
void tst_NimboFixtureFits::persistenceIntervalAgreesWithAnIndependentBootstrap()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const MeanReversionSummary& reversion = analysis.meanReversion;
    QVERIFY(reversion.parameterBootstrap90);
    const QList<double>& interval = reversion.parameterBootstrap90->persistence90;
    QCOMPARE(interval.size(), 2);
    QVERIFY2(interval[0] <= reversion.persistence && reversion.persistence <= interval[1],
             qPrintable(QStringLiteral("%1 outside [%2, %3]")
                            .arg(reversion.persistence)
                            .arg(interval[0])
                            .arg(interval[1])));
    const QStringList lines =
        NimboLabChartData::meanReversionLines(reversion, NimboLabSelections::referenceCard(analysis));
    QVERIFY(!lines.join(u'\n').contains(u"excludes"_s));

    const EstimatorLabCard& card = *cardOf(analysis, reversion.referenceMethod);
    const bool studentT = reversion.referenceMethod == u"garch_t8";
    const std::vector<double> window = fitWindow(resource);
    const Garch fitted(window, studentT);
    const Parameters truth = parametersOf(card, fitted);
    const double omega = truth[0] * fitted.meanSquare;
    const double persistence = truth[1] + truth[2];

    std::mt19937_64 random(2039);
    std::student_t_distribution<double> student(degreesOfFreedom);
    std::normal_distribution<double> normal;
    const double tScale = std::sqrt((degreesOfFreedom - 2) / degreesOfFreedom);
    std::vector<double> persistences;
    for (int draw = 0; draw < 120; ++draw) {
        std::vector<double> series;
        double h = omega / (1 - persistence);
        for (int session = 0; session < 250 + int(window.size()); ++session) {
            const double z = studentT ? student(random) * tScale : normal(random);
            const double r = std::sqrt(h) * z;
            if (session >= 250)
                series.push_back(r);
            h = omega + truth[1] * r * r + truth[2] * h;
        }
        const Garch refit(series, studentT);
        const Parameters found = maximumLikelihood(refit);
        persistences.push_back(found[1] + found[2]);
    }
    std::sort(persistences.begin(), persistences.end());
    const auto quantile = [&](double q) {
        const double position = q * double(persistences.size() - 1);
        const auto below = std::size_t(position);
        const double weight = position - double(below);
        return persistences[below] * (1 - weight) +
               persistences[std::min(below + 1, persistences.size() - 1)] * weight;
    };
    const double low = quantile(0.05), high = quantile(0.95);
    QVERIFY2(std::fabs(high - interval[1]) < 0.01 && std::fabs(low - interval[0]) < 0.3,
             qPrintable(QStringLiteral("independent [%1, %2], published [%3, %4]")
                            .arg(low)
                            .arg(high)
                            .arg(interval[0])
                            .arg(interval[1])));
}

QTEST_GUILESS_MAIN(tst_NimboFixtureFits)
#include "tst_NimboFixtureFits.moc"
