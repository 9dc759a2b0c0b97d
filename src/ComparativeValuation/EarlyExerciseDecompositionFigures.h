#pragma once

#include "ComparativeValuation/ComparativeEngineModels.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

// What the early-exercise view shows of a decomposition: its badges, the four bridge cards
// (intrinsic + signed carry + premium = American value), the cash-dividend references and the
// critical boundary. The view adds nothing up; every figure is the service's.
namespace EarlyExerciseDecompositionFigures {

// The theme role a text is drawn in; the view resolves it.
enum class Tone
{
    secondaryInk,
    crimson,
    electricBlue,
    slateViolet,
    emerald
};

struct Badge
{
    QString text;
    Tone tone;

    friend bool operator==(const Badge&, const Badge&) = default;
};

// The carry regime as the service names it, in electric blue.
Badge regimeBadge(const EarlyExerciseDecompositionDTO& decomposition);
// "Immediate Exercise Optimal" (slate violet) or "Continuation Optimal" (emerald).
Badge exerciseBadge(const EarlyExerciseDecompositionDTO& decomposition);

struct Card
{
    QString title;
    QString value; // "%.4f", or "—"
    Tone tone;

    friend bool operator==(const Card&, const Card&) = default;
};

QList<Card> bridgeCards(const EarlyExerciseDecompositionDTO& decomposition);

// The cash-dividend panel's texts ("PV(Cash Dividends): $…" and the references present); empty
// without a present value of cash dividends.
QStringList cashPanel(const EarlyExerciseDecompositionDTO& decomposition);

// (days to expiration, critical spot) of the points that have a spot, in list order.
QList<QPointF> boundary(const EarlyExerciseDecompositionDTO& decomposition);

} // namespace EarlyExerciseDecompositionFigures
