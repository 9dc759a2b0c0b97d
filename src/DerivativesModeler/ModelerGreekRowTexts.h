#pragma once

#include <QList>
#include <QString>

struct ModelerBSMGreeks;

// One row of the strategy Greeks table: the Greek's name, its value per share (4 decimals),
// per contract of 100 shares (2 decimals) and what it means. The per-contract column is always
// shown, whatever unit the screen's picker shows elsewhere.
struct ModelerGreekRowTexts
{
    QString name;
    QString perShare;
    QString perContract;
    QString note;

    static ModelerGreekRowTexts of(const QString& name, double perShareValue, const QString& note);

    // Delta, gamma, theta per day, vega per volatility point and rho per rate point, in order.
    static QList<ModelerGreekRowTexts> strategyRows(const ModelerBSMGreeks& greeks);

    friend bool operator==(const ModelerGreekRowTexts&, const ModelerGreekRowTexts&) = default;
};
