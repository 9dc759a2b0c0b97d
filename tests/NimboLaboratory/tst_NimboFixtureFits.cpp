#include "NimboLaboratory/NimboBootstrapText.h"
#include "NimboLaboratory/NimboLabChartData.h"
#include "NimboLaboratory/NimboLabFixtures.h"
#include "NimboLaboratory/NimboLabModels.h"
#include "NimboLaboratory/NimboLabSelections.h"
#include "NimboWalkForwardRecords.h"
#include "Platform/NumberFormat.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <array>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The GARCH figures of the bundled forecast fixtures, fitted again here on the returns their final
// fits were made on (tests/NimboLaboratory/data/nimbo_fit_windows.json, written by the
// generator), with a likelihood, an optimiser, a simulation and a bootstrap of this test's own: a
// fit that converged is the likelihood's maximum, a fit that did not lies where persistence
// cannot be read, the published fans agree with paths drawn here, and the published bootstrap
// intervals agree with refits drawn here. And every calibrated interval, calibrated again here on
// the walk-forward record of the estimator whose fan it widens
// (tests/NimboLaboratory/data/nimbo_walk_forward_records.json, checked against the coverage the
// fixture publishes): no estimator's fan is widened by factors learned on another's forecasts.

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
    return NimboLabAnalysis::decode(
        NimboLabFixtures::loadResourceData(resource, NimboFixtureBundles{{fixtureDirectory()}}));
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

    // The log-likelihood; the first session's variance is the window's mean square, each later
    // one follows the recursion from the session before.
    double logLikelihood(const Parameters& p, double* nextVariance = nullptr) const
    {
        const double omega = p[0] * meanSquare;
        double previousSquare = 0;
        double h = meanSquare;
        double total = 0;
        const double nu = degreesOfFreedom;
        const double tConstant = std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2);
        bool first = true;
        for (double r : returns) {
            if (!first)
                h = omega + p[1] * previousSquare + p[2] * h;
            first = false;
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

// The log-likelihood's gradient and Hessian at a point, by central differences of the test's
// own likelihood, and the gain in log-likelihood that the Newton step from there predicts: at the
// maximum the gradient vanishes and so does the gain; a point short of it on a ridge shows a
// small gradient but a gain as large as the shortfall.
struct NewtonStep
{
    bool concave = false; // the Hessian is negative definite: a maximum lies ahead, not a saddle
    double predictedGain = 0;
};

NewtonStep newtonStep(const Garch& model, const Parameters& at)
{
    const auto f = [&](const Parameters& p) { return model.logLikelihood(p); };
    const auto moved = [&](int i, double by, int j = -1, double jBy = 0) {
        Parameters p = at;
        p[std::size_t(i)] += by;
        if (j >= 0)
            p[std::size_t(j)] += jBy;
        return p;
    };
    std::array<double, 3> gradient{}, step{}, wide{};
    for (int i = 0; i < 3; ++i) {
        step[std::size_t(i)] = 1e-6 * std::max(std::fabs(at[std::size_t(i)]), 1e-2);
        wide[std::size_t(i)] = 1e-4 * std::max(std::fabs(at[std::size_t(i)]), 1e-2);
        const double h = step[std::size_t(i)];
        gradient[std::size_t(i)] = (f(moved(i, h)) - f(moved(i, -h))) / (2 * h);
    }
    std::array<std::array<double, 3>, 3> hessian{};
    const double centre = f(at);
    for (int i = 0; i < 3; ++i) {
        const double hi = wide[std::size_t(i)];
        hessian[std::size_t(i)][std::size_t(i)] =
            (f(moved(i, hi)) - 2 * centre + f(moved(i, -hi))) / (hi * hi);
        for (int j = i + 1; j < 3; ++j) {
            const double hj = wide[std::size_t(j)];
            const double value = (f(moved(i, hi, j, hj)) - f(moved(i, hi, j, -hj)) -
                                  f(moved(i, -hi, j, hj)) + f(moved(i, -hi, j, -hj))) /
                                 (4 * hi * hj);
            hessian[std::size_t(i)][std::size_t(j)] = hessian[std::size_t(j)][std::size_t(i)] =
                value;
        }
    }
    const auto& H = hessian;
    const double minor1 = H[0][0];
    const double minor2 = H[0][0] * H[1][1] - H[0][1] * H[1][0];
    const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
                       H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) +
                       H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
    NewtonStep result;
    result.concave = minor1 < 0 && minor2 > 0 && det < 0;
    // The step d solves H d = -g (Cramer's rule); it gains g.d + d.H.d / 2 = g.d / 2.
    std::array<double, 3> d{};
    for (int k = 0; k < 3; ++k) {
        auto replaced = H;
        for (int row = 0; row < 3; ++row)
            replaced[std::size_t(row)][std::size_t(k)] = -gradient[std::size_t(row)];
        const auto& R = replaced;
        d[std::size_t(k)] = (R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                             R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                             R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0])) /
                            det;
    }
    for (int k = 0; k < 3; ++k)
        result.predictedGain += 0.5 * gradient[std::size_t(k)] * d[std::size_t(k)];
    return result;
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

// One innovation of unit variance: Student-t with 8 degrees of freedom, or Gaussian.
class Innovations
{
public:
    Innovations(bool studentT, std::uint64_t seed) : m_studentT(studentT), m_random(seed) {}
    double operator()()
    {
        static const double tScale = std::sqrt((degreesOfFreedom - 2) / degreesOfFreedom);
        return m_studentT ? m_student(m_random) * tScale : m_normal(m_random);
    }

private:
    bool m_studentT;
    std::mt19937_64 m_random;
    std::student_t_distribution<double> m_student{degreesOfFreedom};
    std::normal_distribution<double> m_normal;
};

// The q quantile of sorted samples, linear between order statistics, with a bound on its Monte
// Carlo error: half the spread of the order statistics that hold a distribution-free 99.9 %
// interval of the quantile (3.3 standard errors either side).
struct Quantile
{
    double value = 0;
    double error = 0;
};

Quantile quantileOf(const std::vector<double>& sorted, double q)
{
    const auto n = double(sorted.size());
    const double position = q * (n - 1);
    const auto below = std::size_t(position);
    const auto above = std::min(below + 1, sorted.size() - 1);
    const double weight = position - double(below);
    const double spread = 3.29 * std::sqrt(n * q * (1 - q));
    const auto low = std::size_t(std::max(0.0, std::floor(n * q - spread)));
    const auto high = std::size_t(std::min(n - 1, std::ceil(n * q + spread)));
    return {sorted[below] * (1 - weight) + sorted[above] * weight,
            (sorted[high] - sorted[low]) / 2};
}

constexpr std::array<double, 7> fanLevels{0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95};

// P(|z| <= x) for a unit-variance innovation. For 8 degrees of freedom the Student-t distribution
// function has a closed form: with u = t / sqrt(8 + t^2),
// P(|T| <= t) = u (1 + (1 - u^2)/2 + 3 (1 - u^2)^2 / 8 + 5 (1 - u^2)^3 / 16).
double absoluteInnovationCdf(double x, bool studentT)
{
    if (!studentT)
        return std::erf(x / std::sqrt(2.0));
    const double t = x / std::sqrt((degreesOfFreedom - 2) / degreesOfFreedom);
    const double u = t / std::sqrt(degreesOfFreedom + t * t);
    const double v = 1 - u * u;
    return u * (1 + v / 2 + 3 * v * v / 8 + 5 * v * v * v / 16);
}

// The q quantile of |z|, by bisection on the distribution function above.
double absoluteInnovationQuantile(double q, bool studentT)
{
    double low = 0, high = 50;
    for (int i = 0; i < 200; ++i) {
        const double middle = (low + high) / 2;
        (absoluteInnovationCdf(middle, studentT) < q ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The published fan quantiles of a card: its horizons' and, when it draws one, its trajectory's,
// by session.
QMap<qint64, FanQuantiles> publishedFans(const NimboLabAnalysisResponse& analysis,
                                         const EstimatorLabCard& card)
{
    QMap<qint64, FanQuantiles> fans;
    for (const HorizonForecastDetail& detail : card.horizons)
        fans.insert(detail.horizonSessions, detail.rawVolPctQuantiles);
    for (const TrajectoryStepPoint& step : analysis.trajectories.value(card.method))
        fans.insert(step.session, step.rawVolPct);
    return fans;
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
    void fansAgreeWithAnIndependentSimulation_data();
    void fansAgreeWithAnIndependentSimulation();
    void sameFitWindowSameFigures();
    void intervalsAgreeWithAnIndependentBootstrap_data();
    void intervalsAgreeWithAnIndependentBootstrap();
    void walkForwardRecordsAreTheFixturesOwn_data();
    void walkForwardRecordsAreTheFixturesOwn();
    void walkForwardCalibrationLearnsFromEachEstimatorsOwnRecord_data();
    void walkForwardCalibrationLearnsFromEachEstimatorsOwnRecord();
    void calibratedIntervalsUseTheirOwnEstimatorsFactors_data();
    void calibratedIntervalsUseTheirOwnEstimatorsFactors();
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
    // The gradient has vanished there: the Newton step predicts no gain beyond what the rounding
    // of the published figures (six decimals) can lose, about 1e-7.
    const NewtonStep newton = newtonStep(model, published);
    QVERIFY2(newton.concave, qPrintable(describe(published)));
    QVERIFY2(newton.predictedGain < 1e-6,
             qPrintable(QStringLiteral("a Newton step from %1 gains %2")
                            .arg(describe(published))
                            .arg(newton.predictedGain)));
    // No point of the box is likelier, whatever the starts, and the two maxima read the same
    // persistence.
    QVERIFY2(atPublished >= atFound - 1e-6,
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
        QVERIFY2(std::fabs(low - high) < 0.05,
                 qPrintable(QStringLiteral("%1 %2").arg(low).arg(high)));
    }

    QVERIFY(!card.eligible && !card.meanReverting);
    QVERIFY(!card.halfLifeSessions && !card.longRunVolPct);
    QVERIFY(!analysis.trajectories.contains(method));
}

void tst_NimboFixtureFits::fansAgreeWithAnIndependentSimulation_data()
{
    addFitRows(true);
}

// 200,000 paths of the published fit, drawn here with a generator of this test's own: every
// published fan quantile, at every session a card or its trajectory shows, lies within 0.1 vol
// point of this figure, give or take this figure's own Monte Carlo error. The first session has
// no Monte Carlo error at all (its volatility is the spot level times |z|), so there the
// published figures must be the exact quantiles.
void tst_NimboFixtureFits::fansAgreeWithAnIndependentSimulation()
{
    QFETCH(QString, resource);
    QFETCH(QString, method);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const EstimatorLabCard& card = *cardOf(analysis, method);
    const bool studentT = method == u"garch_t8";
    const Garch model(fitWindow(resource), studentT);
    const Parameters p = parametersOf(card, model);
    const double omega = p[0] * model.meanSquare;
    const double firstVariance = std::pow(*card.spotDailyVolPct / 100, 2) / annual;
    const QMap<qint64, FanQuantiles> published = publishedFans(analysis, card);
    QVERIFY(published.contains(1) && published.contains(5) && published.contains(21));

    const QList<double> firstSession = published.value(1).orderedValues();
    for (std::size_t i = 0; i < fanLevels.size(); ++i) {
        const double exact = std::sqrt(annual * firstVariance) * 100 *
                             absoluteInnovationQuantile(fanLevels[i], studentT);
        QVERIFY2(std::fabs(firstSession[qsizetype(i)] - exact) < 1e-3,
                 qPrintable(QStringLiteral("session 1, level %1: published %2, exact %3")
                                .arg(fanLevels[i])
                                .arg(firstSession[qsizetype(i)])
                                .arg(exact)));
    }

    constexpr std::size_t paths = 200000;
    Innovations draw(studentT, 2039);
    std::vector<double> variance(paths, firstVariance), sum(paths, 0), volatility(paths);
    for (qint64 session = 1; session <= 21; ++session) {
        for (std::size_t path = 0; path < paths; ++path) {
            const double shock = variance[path] * std::pow(draw(), 2);
            sum[path] += shock;
            variance[path] = omega + p[1] * shock + p[2] * variance[path];
            volatility[path] = std::sqrt(annual / double(session) * sum[path]) * 100;
        }
        if (session == 1 || !published.contains(session))
            continue;
        std::sort(volatility.begin(), volatility.end());
        const QList<double> shown = published.value(session).orderedValues();
        for (std::size_t i = 0; i < fanLevels.size(); ++i) {
            const Quantile drawn = quantileOf(volatility, fanLevels[i]);
            QVERIFY2(std::fabs(shown[qsizetype(i)] - drawn.value) <= 0.1 + drawn.error,
                     qPrintable(QStringLiteral("session %1, level %2: published %3, drawn here "
                                               "%4 \u00b1 %5")
                                    .arg(session)
                                    .arg(fanLevels[i])
                                    .arg(shown[qsizetype(i)])
                                    .arg(drawn.value)
                                    .arg(drawn.error)));
        }
    }
}

// The panel's cards are fitted on SPY's window: the same fit shows the same fans and the same
// bootstrap intervals in both analyses, not two draws of one figure.
void tst_NimboFixtureFits::sameFitWindowSameFigures()
{
    QCOMPARE(fitWindow(NimboLabFixtures::panel242Resource),
             fitWindow(NimboLabFixtures::spy94Resource));
    const NimboLabAnalysisResponse spy = fixture(NimboLabFixtures::spy94Resource);
    const NimboLabAnalysisResponse panel = fixture(NimboLabFixtures::panel242Resource);
    QCOMPARE(panel.estimators.size(), spy.estimators.size());
    for (qsizetype i = 0; i < spy.estimators.size(); ++i) {
        QCOMPARE(panel.estimators[i].method, spy.estimators[i].method);
        QCOMPARE(publishedFans(panel, panel.estimators[i]), publishedFans(spy, spy.estimators[i]));
    }
    QVERIFY(spy.meanReversion.parameterBootstrap90);
    QCOMPARE(panel.meanReversion.parameterBootstrap90, spy.meanReversion.parameterBootstrap90);
}

void tst_NimboFixtureFits::intervalsAgreeWithAnIndependentBootstrap_data()
{
    QTest::addColumn<QString>("resource");
    // The panel's fit is SPY's (sameFitWindowSameFigures).
    for (const QString& resource :
         {NimboLabFixtures::goog148Resource, NimboLabFixtures::spy94Resource})
        QTest::newRow(qPrintable(resource)) << resource;
}

namespace {

// Half a unit of the last decimal an interval end is printed with, as the laboratory prints it.
double halfUnitAsPrinted(double end)
{
    const QString shown = NimboBootstrapText::bound(end);
    const qsizetype point = shown.indexOf(u'.');
    return 0.5 * std::pow(10.0, -(point < 0 ? 0 : double(shown.size() - point - 1)));
}

double shareWithin(const std::vector<double>& values, double low, double high)
{
    const auto inside = std::count_if(values.begin(), values.end(),
                                      [&](double x) { return low <= x && x <= high; });
    return double(inside) / double(values.size());
}

} // namespace

// Series simulated from the published fit and fitted again here. Every refit counts, those on a
// side of the search box at the point this test's own optimiser reaches there (a bounded fit's
// bootstrap keeps its refits at their bound). Then:
// - each published interval holds the share of these refits it names, 90 %, give or take this
//   draw's binomial error (3.29 standard errors) and the rounding of its printed ends: the
//   interval widened by half a unit of each end's last printed decimal holds at least that, the
//   one narrowed by as much at most that;
// - each end lies within half a unit of its last printed decimal of the quantile drawn here, give
//   or take this draw's Monte Carlo error: the 5 % and 95 % quantiles, or, for an interval that
//   starts at the parameter's bound because more refits than 5 % sit there, the 90 % quantile;
// - the share of refits at a bound agrees with the published count likewise;
// - each interval holds its own estimate (the screen flags one that does not).
void tst_NimboFixtureFits::intervalsAgreeWithAnIndependentBootstrap()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const MeanReversionSummary& reversion = analysis.meanReversion;
    QVERIFY(reversion.parameterBootstrap90);
    const ParameterBootstrapSummary& published = *reversion.parameterBootstrap90;
    QCOMPARE(published.persistence90.size(), 2);
    QCOMPARE(published.alpha90.size(), 2);
    QVERIFY(published.refits && published.refitsAtBound);
    for (const auto& [interval, estimate] :
         {std::pair{published.persistence90, reversion.persistence},
          std::pair{published.alpha90, reversion.alpha}})
        QVERIFY2(interval[0] <= estimate && estimate <= interval[1],
                 qPrintable(QStringLiteral("%1 outside [%2, %3]")
                                .arg(estimate)
                                .arg(interval[0])
                                .arg(interval[1])));
    const QStringList lines = NimboLabChartData::meanReversionLines(
        reversion, NimboLabSelections::referenceFit(analysis));
    QVERIFY(!lines.join(u'\n').contains(u"excludes"_s));

    const EstimatorLabCard& card = *cardOf(analysis, reversion.referenceMethod);
    const bool studentT = reversion.referenceMethod == u"garch_t8";
    const std::vector<double> window = fitWindow(resource);
    const Garch fitted(window, studentT);
    const Parameters truth = parametersOf(card, fitted);
    const double omega = truth[0] * fitted.meanSquare;
    const double persistence = truth[1] + truth[2];

    constexpr int draws = 240;
    Innovations innovation(studentT, 2039);
    std::vector<double> persistences, alphas;
    int atBound = 0;
    for (int draw = 0; draw < draws; ++draw) {
        std::vector<double> series;
        double h = omega / (1 - persistence);
        for (int session = 0; session < 250 + int(window.size()); ++session) {
            const double r = std::sqrt(h) * innovation();
            if (session >= 250)
                series.push_back(r);
            h = omega + truth[1] * r * r + truth[2] * h;
        }
        const Garch refit(series, studentT);
        const Parameters found = maximumLikelihood(refit);
        // On a side of the box (the optimiser here stops short of it), or against the
        // persistence cap: counted at the point it reached there.
        atBound += found[0] < 2e-4 || found[0] > 1.999 || found[1] < 2e-5 || found[1] > 0.4999 ||
                   found[2] < 2e-5 || found[2] > 0.9988 || found[1] + found[2] > 0.998;
        persistences.push_back(found[1] + found[2]);
        alphas.push_back(found[1]);
    }
    const double shareAtBound = double(atBound) / draws;
    const double publishedAtBound = double(*published.refitsAtBound) / double(*published.refits);
    QVERIFY2(std::fabs(shareAtBound - publishedAtBound) <=
                 3.29 * std::sqrt(publishedAtBound * (1 - publishedAtBound) / draws),
             qPrintable(QStringLiteral("at a bound here %1, published %2")
                            .arg(shareAtBound)
                            .arg(publishedAtBound)));

    const double named = 0.90;
    const double shareError = 3.29 * std::sqrt(named * (1 - named) / draws);
    // The lowest value each parameter can take in the box: alpha's bound, and alpha's and beta's
    // together for the persistence.
    for (auto& [name, interval, drawn, lowest] :
         {std::tuple{u"p"_s, published.persistence90, persistences, 2e-6},
          std::tuple{u"alpha"_s, published.alpha90, alphas, 1e-6}}) {
        const double low = interval[0], high = interval[1];
        const double lowSlack = halfUnitAsPrinted(low), highSlack = halfUnitAsPrinted(high);
        const double widened = shareWithin(drawn, low - lowSlack, high + highSlack);
        const double narrowed = shareWithin(drawn, low + lowSlack, high - highSlack);
        QVERIFY2(widened >= named - shareError && narrowed <= named + shareError,
                 qPrintable(QStringLiteral("%1 \u2208 [%2, %3] holds %4 to %5 of the refits "
                                           "drawn here, not %6 \u00b1 %7")
                                .arg(name)
                                .arg(low)
                                .arg(high)
                                .arg(narrowed)
                                .arg(widened)
                                .arg(named)
                                .arg(shareError)));
        std::vector<double> sorted = drawn;
        std::sort(sorted.begin(), sorted.end());
        // An interval from the bound itself says more than 5 % of the refits sit on the bound (no
        // end could leave 5 % below it), and so runs to the 90 % quantile; otherwise it has 5 %
        // tails. Refits here stop short of a bound, within 2e-5 of alpha's.
        const bool fromTheBound = low <= lowest * (1 + 1e-9);
        if (fromTheBound) {
            const double nearTheBound = shareWithin(drawn, 0, lowest + 2e-5);
            QVERIFY2(nearTheBound >= 0.05 - 3.29 * std::sqrt(0.05 * 0.95 / draws),
                     qPrintable(QStringLiteral("%1: %2 of the refits here at its bound")
                                    .arg(name)
                                    .arg(nearTheBound)));
        }
        const std::array<double, 2> levels =
            fromTheBound ? std::array{0.0, 0.90} : std::array{0.05, 0.95};
        for (int end = fromTheBound ? 1 : 0; end < 2; ++end) {
            const Quantile here = quantileOf(sorted, levels[std::size_t(end)]);
            QVERIFY2(std::fabs(interval[end] - here.value) <=
                         halfUnitAsPrinted(interval[end]) + here.error,
                     qPrintable(QStringLiteral("%1 %2 %: published %3, drawn here %4 \u00b1 %5")
                                    .arg(name)
                                    .arg(100 * levels[std::size_t(end)])
                                    .arg(interval[end])
                                    .arg(here.value)
                                    .arg(here.error)));
        }
    }
}

namespace {

using NimboWalkForwardRecords::at;
using NimboWalkForwardRecords::bands;
using NimboWalkForwardRecords::Factors;
using NimboWalkForwardRecords::Fan;
using NimboWalkForwardRecords::SecurityRecord;

const QStringList& analysisResources()
{
    static const QStringList resources{
        NimboLabFixtures::goog148Resource, NimboLabFixtures::spy94Resource,
        NimboLabFixtures::panel242Resource, NimboLabFixtures::syntheticRegimeResource};
    return resources;
}

void addAnalysisRows()
{
    QTest::addColumn<QString>("resource");
    for (const QString& resource : analysisResources())
        QTest::newRow(qPrintable(resource)) << resource;
}

// The securities an analysis walked forward, as its origin trace names them.
QStringList securitiesOf(const NimboLabAnalysisResponse& analysis)
{
    QStringList securities;
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8)
        if (!securities.contains(point.security))
            securities.append(point.security);
    return securities;
}

Fan fanOf(const FanQuantiles& q)
{
    return {q.p05, q.p10, q.p25, q.p50, q.p75, q.p90, q.p95};
}

double largestDifference(const Fan& a, const Fan& b)
{
    double largest = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        largest = std::max(largest, std::fabs(a[k] - b[k]));
    return largest;
}

QString fanText(const Fan& fan)
{
    QStringList values;
    for (double v : fan)
        values.append(QString::number(v, 'f', 6));
    return values.join(u", ");
}

// The factors by level that one estimator's completed origins (all of `origins`) call for.
Factors factorsFrom(const QList<std::pair<const SecurityRecord*, qsizetype>>& origins,
                    const QString& estimator, qint64 horizon)
{
    Factors factors;
    for (const auto& band : bands) {
        std::vector<double> excesses;
        for (const auto& [record, origin] : origins) {
            const NimboWalkForwardRecords::HorizonRecord& detail = at(record->horizons, horizon);
            excesses.push_back(NimboWalkForwardRecords::logExcess(
                at(detail.rawFans, estimator)[std::size_t(origin)],
                detail.realizedVolPct[std::size_t(origin)], band));
        }
        factors.insert(band.level, NimboWalkForwardRecords::conformalFactor(excesses, band.level));
    }
    return factors;
}

// A session's factors from those of the calibrated horizons: a horizon's own at its session;
// between two horizons, geometric interpolation in the session count (the logarithm of the
// factor linear in the logarithm of the session).
Factors factorsAtSession(const QMap<qint64, Factors>& byHorizon, qint64 session)
{
    if (byHorizon.contains(session))
        return byHorizon.value(session);
    const auto above = byHorizon.upperBound(session);
    const auto below = std::prev(above);
    const double weight = std::log(double(session) / double(below.key())) /
                          std::log(double(above.key()) / double(below.key()));
    Factors factors;
    for (const auto& band : bands)
        factors.insert(band.level, std::exp((1 - weight) * std::log(below->value(band.level)) +
                                            weight * std::log(above->value(band.level))));
    return factors;
}

// What a set of origins' calibrated fans held, as the walk-forward publishes it.
struct CalibratedTally
{
    qsizetype n = 0;
    qsizetype warm = 0;
    qsizetype warmHits90 = 0;
    QMap<int, qsizetype> hits;

    void add(const Fan& fan, double realized, bool calibrated)
    {
        ++n;
        for (const auto& band : bands)
            hits[band.level] += NimboWalkForwardRecords::holds(fan, realized, band);
        warm += calibrated;
        warmHits90 += calibrated && NimboWalkForwardRecords::holds(fan, realized, bands[2]);
    }

    double coverage(int level) const { return double(hits.value(level)) / double(n); }

    bool agreesWith(const WalkForwardMethodStats& stats) const
    {
        const bool warmAgrees =
            warm == 0 || (stats.calibratedWarmCoverage90 &&
                          *stats.calibratedWarmCoverage90 == double(warmHits90) / double(warm));
        return stats.calibratedCoverage50 == coverage(50) &&
               stats.calibratedCoverage80 == coverage(80) &&
               stats.calibratedCoverage90 == coverage(90) && stats.calibratedWarmOrigins == warm &&
               warmAgrees;
    }

    QString against(const WalkForwardMethodStats& stats) const
    {
        return QStringList{QStringLiteral("published %1 %2 %3 (warm %4)")
                               .arg(stats.calibratedCoverage50.value_or(-1))
                               .arg(stats.calibratedCoverage80.value_or(-1))
                               .arg(stats.calibratedCoverage90.value_or(-1))
                               .arg(stats.calibratedWarmOrigins),
                           QStringLiteral("here %1 %2 %3 (warm %4)")
                               .arg(coverage(50))
                               .arg(coverage(80))
                               .arg(coverage(90))
                               .arg(warm)}
            .join(u", ");
    }
};

} // namespace

void tst_NimboFixtureFits::walkForwardRecordsAreTheFixturesOwn_data()
{
    addAnalysisRows();
}

// The origins the calibration checks below learn from are the analysis's own: every raw coverage
// the analysis publishes (each estimator, the production and the lagged selector as the
// estimators they resolved to or chose) counts the hits of these fans, the origin trace is
// Student-t GARCH's 21-session record, and every target completed before the forecast was made.
void tst_NimboFixtureFits::walkForwardRecordsAreTheFixturesOwn()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const QMap<QString, SecurityRecord> records = NimboWalkForwardRecords::read();
    const QStringList securities = securitiesOf(analysis);
    QVERIFY(!securities.isEmpty());
    for (const QString& security : securities) {
        QVERIFY2(records.contains(security), qPrintable(security));
        for (const auto& detail : at(records, security).horizons)
            for (const QString& completed : detail.completionDates)
                QVERIFY2(completed <= analysis.subject.forecastOriginSession,
                         qPrintable(security + u' ' + completed));
    }

    for (auto horizon = analysis.walkForward.metricsByHorizon.begin();
         horizon != analysis.walkForward.metricsByHorizon.end(); ++horizon) {
        const qint64 h = horizon.key().toLongLong();
        for (auto method = horizon->begin(); method != horizon->end(); ++method) {
            qsizetype n = 0, below = 0, above = 0;
            QMap<int, qsizetype> hits;
            for (const QString& security : securities) {
                const SecurityRecord& record = at(records, security);
                const auto& detail = at(record.horizons, h);
                for (qsizetype i = 0; i < record.originDates.size(); ++i) {
                    const QString behind =
                        NimboWalkForwardRecords::estimatorBehind(method.key(), record, i, h);
                    QVERIFY2(detail.rawFans.contains(behind), qPrintable(behind));
                    const Fan& fan = at(detail.rawFans, behind)[std::size_t(i)];
                    const double y = detail.realizedVolPct[std::size_t(i)];
                    ++n;
                    below += y < fan[0];
                    above += y > fan[6];
                    for (const auto& band : bands)
                        hits[band.level] += NimboWalkForwardRecords::holds(fan, y, band);
                }
            }
            const WalkForwardMethodStats& stats = *method;
            const QByteArray where = (method.key() + u" at "_s + horizon.key()).toUtf8();
            QVERIFY2(stats.origins == n, where.constData());
            QVERIFY2(stats.rawCoverage50 && stats.rawCoverage80 && stats.rawCoverage90,
                     where.constData());
            QCOMPARE(*stats.rawCoverage50, double(hits[50]) / double(n));
            QCOMPARE(*stats.rawCoverage80, double(hits[80]) / double(n));
            QCOMPARE(*stats.rawCoverage90, double(hits[90]) / double(n));
            QCOMPARE(*stats.rawBelowP05Rate, double(below) / double(n));
            QCOMPARE(*stats.rawAboveP95Rate, double(above) / double(n));
        }
    }

    qsizetype traced = 0;
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8) {
        const SecurityRecord& record = at(records, point.security);
        const qsizetype i = record.originDates.indexOf(point.originDate);
        QVERIFY2(i >= 0, qPrintable(point.security + u' ' + point.originDate));
        const auto& detail = at(record.horizons, 21);
        const Fan& fan = at(detail.rawFans, u"garch_t8"_s)[std::size_t(i)];
        QCOMPARE(detail.completionDates[i], point.completionDate);
        QCOMPARE(detail.realizedVolPct[std::size_t(i)], point.realizedVolPct);
        QCOMPARE(fan[0], point.rawLowVolPct);
        QCOMPARE(fan[6], point.rawHighVolPct);
        ++traced;
    }
    qsizetype recorded = 0;
    for (const QString& security : securities)
        recorded += at(records, security).originDates.size();
    QCOMPARE(traced, recorded);
}

void tst_NimboFixtureFits::walkForwardCalibrationLearnsFromEachEstimatorsOwnRecord_data()
{
    addAnalysisRows();
}

// The walk-forward's calibrated coverage, calibrated here again origin by origin: each origin's
// fan widened by the conformal factors of the origins completed before it (the purge rule, by
// their dates) of the same security, learned on the record of the estimator whose fan it is (the
// production's resolved estimator, the lagged selector's choice), raw until enough origins have
// completed. Every published calibrated coverage (by horizon, and at 21 sessions by regime) and
// the origin trace's calibrated ends follow.
void tst_NimboFixtureFits::walkForwardCalibrationLearnsFromEachEstimatorsOwnRecord()
{
    QFETCH(QString, resource);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const QMap<QString, SecurityRecord> records = NimboWalkForwardRecords::read();
    const QStringList securities = securitiesOf(analysis);
    const qint64 fewest = analysis.walkForward.minCalibrationOrigins;
    QVERIFY(fewest > 0);

    QMap<std::pair<QString, QString>, WalkForwardOriginPoint> trace;
    for (const WalkForwardOriginPoint& point : analysis.walkForward.originTrace21GarchT8)
        trace.insert({point.security, point.originDate}, point);

    for (auto horizon = analysis.walkForward.metricsByHorizon.begin();
         horizon != analysis.walkForward.metricsByHorizon.end(); ++horizon) {
        const qint64 h = horizon.key().toLongLong();
        for (auto method = horizon->begin(); method != horizon->end(); ++method) {
            // all origins, and at 21 sessions those of each regime the trace names
            CalibratedTally all;
            QMap<QString, CalibratedTally> byRegime;
            for (const QString& security : securities) {
                const SecurityRecord& record = at(records, security);
                const auto& detail = at(record.horizons, h);
                for (qsizetype i = 0; i < record.originDates.size(); ++i) {
                    QList<std::pair<const SecurityRecord*, qsizetype>> completed;
                    for (qsizetype j = 0; j < record.originDates.size(); ++j)
                        if (detail.completionDates[j] <= record.originDates[i])
                            completed.append({&record, j});
                    const QString behind =
                        NimboWalkForwardRecords::estimatorBehind(method.key(), record, i, h);
                    const Fan& raw = at(detail.rawFans, behind)[std::size_t(i)];
                    const bool calibrated = completed.size() >= fewest;
                    const Fan fan = calibrated ? NimboWalkForwardRecords::widened(
                                                     raw, factorsFrom(completed, behind, h))
                                               : raw;
                    const double y = detail.realizedVolPct[std::size_t(i)];
                    all.add(fan, y, calibrated);
                    if (h != 21)
                        continue;
                    const WalkForwardOriginPoint point =
                        trace.value({security, record.originDates[i]});
                    QCOMPARE(point.originDate, record.originDates[i]);
                    byRegime[point.regime].add(fan, y, calibrated);
                    if (method.key() != u"garch_t8")
                        continue;
                    QVERIFY2(std::fabs(point.calLowVolPct - fan[0]) < 1e-6 &&
                                 std::fabs(point.calHighVolPct - fan[6]) < 1e-6,
                             qPrintable(QStringLiteral("%1 %2: published [%3, %4], here [%5, %6]")
                                            .arg(security, point.originDate)
                                            .arg(point.calLowVolPct)
                                            .arg(point.calHighVolPct)
                                            .arg(fan[0])
                                            .arg(fan[6])));
                    QCOMPARE(point.calibrationOrigins, qint64(completed.size()));
                    QCOMPARE(point.calibrationStatus == u"calibrated", calibrated);
                }
            }
            QVERIFY2(all.agreesWith(*method), qPrintable(method.key() + u" at "_s + horizon.key() +
                                                         u": "_s + all.against(*method)));
            if (h == 21)
                QCOMPARE(byRegime.keys(), analysis.regime.regimePerformance21.keys());
            for (auto regime = byRegime.begin(); regime != byRegime.end(); ++regime) {
                const WalkForwardMethodStats published =
                    analysis.regime.regimePerformance21.value(regime.key()).value(method.key());
                QVERIFY2(published.origins == regime->n && regime->agreesWith(published),
                         qPrintable(method.key() + u" in "_s + regime.key() + u": "_s +
                                    regime->against(published)));
            }
        }
    }
}

void tst_NimboFixtureFits::calibratedIntervalsUseTheirOwnEstimatorsFactors_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("method");
    for (const QString& resource : analysisResources())
        for (const EstimatorLabCard& card : fixture(resource).estimators)
            QTest::addRow("%s %s", qPrintable(resource), qPrintable(card.method))
                << resource << card.method;
}

// Every calibrated interval of the analysis, widened here again. The factors at each horizon are
// the conformal factors of all the analysis's origins (every one completed before the forecast)
// of the estimator whose forecast the card shows: its own, or for the production forecast the
// estimator it resolved to, never the record of another. A card's horizon details carry those
// factors and those intervals; its trajectory's fan at a session between two horizons takes the
// factors interpolated between theirs, geometrically in the session count, so the fan moves
// smoothly from one horizon's calibration to the next instead of stepping.
void tst_NimboFixtureFits::calibratedIntervalsUseTheirOwnEstimatorsFactors()
{
    QFETCH(QString, resource);
    QFETCH(QString, method);
    const NimboLabAnalysisResponse analysis = fixture(resource);
    const EstimatorLabCard& card = *cardOf(analysis, method);
    const QString own = card.resolvedMethod.value_or(card.method);
    // The card shows that estimator's forecast.
    if (const EstimatorLabCard* ownCard = cardOf(analysis, own); ownCard && ownCard != &card)
        for (auto detail = card.horizons.begin(); detail != card.horizons.end(); ++detail)
            QCOMPARE(detail->rawVolPctQuantiles,
                     ownCard->horizons.value(detail.key()).rawVolPctQuantiles);

    const QMap<QString, SecurityRecord> records = NimboWalkForwardRecords::read();
    QList<std::pair<const SecurityRecord*, qsizetype>> origins;
    for (const QString& security : securitiesOf(analysis)) {
        const SecurityRecord& record = at(records, security);
        for (qsizetype i = 0; i < record.originDates.size(); ++i)
            origins.append({&record, i});
    }

    QMap<qint64, Factors> byHorizon;
    for (auto detail = card.horizons.begin(); detail != card.horizons.end(); ++detail) {
        const qint64 h = detail->horizonSessions;
        const Factors factors = factorsFrom(origins, own, h);
        byHorizon.insert(h, factors);
        QCOMPARE(detail->calibrationOrigins, qint64(origins.size()));
        for (const auto& band : bands) {
            const double published = detail->inflationFactors.value(QString::number(band.level));
            QVERIFY2(std::fabs(published - factors[band.level]) < 6e-7,
                     qPrintable(QStringLiteral("%1D %2 %: published %3, %4's record %5")
                                    .arg(h)
                                    .arg(band.level)
                                    .arg(published)
                                    .arg(own)
                                    .arg(factors[band.level])));
        }
        const Fan expected =
            NimboWalkForwardRecords::widened(fanOf(detail->rawVolPctQuantiles), factors);
        const Fan published = fanOf(detail->calibratedVolPctQuantiles);
        QVERIFY2(largestDifference(published, expected) < 2e-6,
                 qPrintable(QStringLiteral("%1D: published %2, from %3's record %4")
                                .arg(h)
                                .arg(fanText(published), own, fanText(expected))));
        // The variance quantiles are the same interval in squared basis points.
        const Fan variance = fanOf(detail->calibratedVarianceBp2Quantiles);
        for (std::size_t k = 0; k < variance.size(); ++k) {
            const double fromVol = std::pow(published[k] / 100, 2) * double(h) / annual * 1e8;
            QVERIFY2(std::fabs(variance[k] - fromVol) <= 1e-6 + 1e-9 * fromVol,
                     qPrintable(QStringLiteral("%1D quantile %2: %3 bp2 against %4")
                                    .arg(h)
                                    .arg(k)
                                    .arg(variance[k])
                                    .arg(fromVol)));
        }
    }
    QCOMPARE(byHorizon.keys(), QList<qint64>({1, 5, 21}));

    for (const TrajectoryStepPoint& step : analysis.trajectories.value(method)) {
        const Fan expected = NimboWalkForwardRecords::widened(
            fanOf(step.rawVolPct), factorsAtSession(byHorizon, step.session));
        const Fan published = fanOf(step.calibratedVolPct);
        // the factors behind the published fan carry six decimals
        QVERIFY2(largestDifference(published, expected) < 1e-4,
                 qPrintable(QStringLiteral("session %1: published %2, here %3")
                                .arg(step.session)
                                .arg(fanText(published), fanText(expected))));
    }
}

QTEST_GUILESS_MAIN(tst_NimboFixtureFits)
#include "tst_NimboFixtureFits.moc"
