#pragma once

#include <QList>
#include <QString>

struct ModelerInputs;

// One point of a payoff curve: the curve's label, a spot and the P&L per share there.
struct ModelerPayoffPoint
{
    QString horizon;
    double spot = 0;
    double pnlPerShare = 0;

    // "Today (45d)-142.0"
    QString id() const;

    friend bool operator==(const ModelerPayoffPoint&, const ModelerPayoffPoint&) = default;
};

// The profit of a scenario at three horizons (today, halfway, expiration) over its spot range.
struct ModelerPayoffCurveSet
{
    // Three points per spot, today then mid then expiration, spots ascending.
    QList<ModelerPayoffPoint> points;
    double todayDte = 0;
    double midDte = 0;

    // steps + 1 spots across the scenario's spot range (steps at least 1).
    static ModelerPayoffCurveSet preview(const ModelerInputs& inputs, int steps);

    // Half the days, halves rounded up, at least 1.
    static int midHorizonDays(int dteDays);

    friend bool operator==(const ModelerPayoffCurveSet&, const ModelerPayoffCurveSet&) = default;
};
