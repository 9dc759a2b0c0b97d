#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The walk-forward origins behind the bundled forecast fixtures
// (tests/NimboLaboratory/data/nimbo_walk_forward_records.json, written by the generator), and a
// causal log-scale conformal calibration of this test's own to widen their fans again.
namespace NimboWalkForwardRecords {

// p05, p10, p25, p50, p75, p90, p95 of annualized volatility, percent.
using Fan = std::array<double, 7>;

struct HorizonRecord
{
    QStringList completionDates;
    std::vector<double> realizedVolPct;
    QMap<QString, std::vector<Fan>> rawFans; // by base estimator, one fan per origin
};

// One security's origins, in the order they were forecast.
struct SecurityRecord
{
    QStringList originDates;
    QStringList resolvedMethod;             // what the production forecast resolved to
    QMap<qint64, QStringList> laggedChoice; // the lagged selector's choice, by horizon
    QMap<qint64, HorizonRecord> horizons;
};

// A member of a map that must hold it (a QMap's const operator[] would copy it out).
template <typename Map>
const typename Map::mapped_type& at(const Map& map, const typename Map::key_type& key)
{
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        qFatal("the walk-forward records lack %s", qPrintable(QVariant(key).toString()));
    return *found;
}

inline QStringList texts(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& each : value.toArray())
        out.append(each.toString());
    return out;
}

inline QMap<QString, SecurityRecord> read()
{
    QFile file(QStringLiteral(NIMBO_TEST_DATA_DIR "/nimbo_walk_forward_records.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    const QJsonObject securities =
        QJsonDocument::fromJson(file.readAll())[u"securities"].toObject();
    QMap<QString, SecurityRecord> out;
    for (auto security = securities.begin(); security != securities.end(); ++security) {
        const QJsonObject object = security->toObject();
        SecurityRecord record;
        record.originDates = texts(object[u"origin_dates"]);
        record.resolvedMethod = texts(object[u"resolved_method"]);
        const QJsonObject choices = object[u"lagged_choice"].toObject();
        for (auto choice = choices.begin(); choice != choices.end(); ++choice)
            record.laggedChoice.insert(choice.key().toLongLong(), texts(*choice));
        const QJsonObject horizons = object[u"horizons"].toObject();
        for (auto horizon = horizons.begin(); horizon != horizons.end(); ++horizon) {
            const QJsonObject h = horizon->toObject();
            HorizonRecord detail;
            detail.completionDates = texts(h[u"completion_dates"]);
            for (const QJsonValue& y : h[u"realized_vol_pct"].toArray())
                detail.realizedVolPct.push_back(y.toDouble());
            const QJsonObject fans = h[u"raw_vol_pct_quantiles"].toObject();
            for (auto method = fans.begin(); method != fans.end(); ++method) {
                std::vector<Fan>& rows = detail.rawFans[method.key()];
                for (const QJsonValue& row : method->toArray()) {
                    Fan fan{};
                    for (std::size_t k = 0; k < fan.size(); ++k)
                        fan[k] = row[qsizetype(k)].toDouble();
                    rows.push_back(fan);
                }
            }
            record.horizons.insert(horizon.key().toLongLong(), detail);
        }
        out.insert(security.key(), record);
    }
    return out;
}

// The estimator whose record calibrates a forecast: a forecast that repeats another estimator's
// (the production's resolved estimator, the lagged selector's choice) is that estimator's.
inline QString estimatorBehind(const QString& method, const SecurityRecord& record,
                               qsizetype origin, qint64 horizon)
{
    if (method == u"nimbo_production")
        return record.resolvedMethod[origin];
    if (method == u"lagged_choice")
        return at(record.laggedChoice, horizon)[origin];
    return method;
}

// The central bands by nominal level, as positions in a fan.
struct Band
{
    int level;
    std::size_t low;
    std::size_t high;
};
constexpr std::array<Band, 3> bands{Band{50, 2, 4}, Band{80, 1, 5}, Band{90, 0, 6}};

// How far outside a band the outcome fell, on the log scale (negative inside it): the widening
// that would just have held it.
inline double logExcess(const Fan& fan, double realized, const Band& band)
{
    const double y = std::log(realized);
    return std::max(std::log(fan[band.low]) - y, y - std::log(fan[band.high]));
}

// The conformal widening of a band from the excesses of n completed origins: the
// ceil((n + 1) level / 100)-th smallest (the largest when that rank passes n), as a factor.
inline double conformalFactor(std::vector<double> excesses, int level)
{
    const auto n = qsizetype(excesses.size());
    const qsizetype rank = std::min((n + 1) * level / 100 + ((n + 1) * level % 100 != 0), n);
    std::nth_element(excesses.begin(), excesses.begin() + (rank - 1), excesses.end());
    return std::exp(excesses[std::size_t(rank - 1)]);
}

// Factors by level (50, 80, 90).
using Factors = QMap<int, double>;

// The calibrated fan: each band widened (narrowed, below 1) by one factor, its own unless that
// leaves it short of the band within it (p50 for the 50 % band); then the least factor that
// reaches that band. Both ends of a band always move by the same factor, so a band never takes
// another band's end while keeping its own on the other side, and never comes out narrower than
// its own factor makes it.
inline Fan widened(const Fan& raw, const Factors& factors)
{
    Fan out = raw;
    double innerLow = raw[3];
    double innerHigh = raw[3];
    for (const Band& band : bands) {
        const double reach = std::max(raw[band.low] / innerLow, innerHigh / raw[band.high]);
        const double factor = std::max(factors[band.level], reach);
        // clamped only against rounding: at the least factor that reaches, an end meets the inner
        out[band.low] = std::min(raw[band.low] / factor, innerLow);
        out[band.high] = std::max(raw[band.high] * factor, innerHigh);
        innerLow = out[band.low];
        innerHigh = out[band.high];
    }
    return out;
}

inline bool holds(const Fan& fan, double realized, const Band& band)
{
    return fan[band.low] <= realized && realized <= fan[band.high];
}

} // namespace NimboWalkForwardRecords
