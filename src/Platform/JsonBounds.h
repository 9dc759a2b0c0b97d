#pragma once

#include "Platform/JsonCodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// How many items a document from outside (a service's reply, a file the user imports) may hold.
// The transport and the file import cap its bytes, but bytes do not bound items: ten megabytes
// hold a million follow-up questions, and every item costs the window a widget or the process
// memory far beyond its few bytes. So every list, and every object, is bounded by the member that
// holds it, in one table, with limits far above any real answer; a list inside a list (a grid's
// row) shares the limit of the list that holds it. The whole document is bounded as well.
//
// The text is scanned before it is parsed, so a refused document never costs the memory of its
// parse, and a list that is cut is never parsed beyond its limit.
namespace Json {

// A document that holds more than the console reads.
class TooManyItems : public DecodeError
{
public:
    using DecodeError::DecodeError;
};

namespace Bounds {

struct ListLimit
{
    const char* key;   // the member that holds the list
    qsizetype most;    // the items it may hold
    const char* items; // what they are, as a sentence names them
};

// Items of a list or members of an object under any member the table does not name.
inline constexpr ListLimit otherLists{"", 10'000, "items"};
// Values of every kind in one document, nested ones included: about sixty times the largest
// real answer, and a few hundred megabytes once parsed and read.
inline constexpr qsizetype documentValues = 1'000'000;

// Lists drawn one widget or one mark per item have the tighter limits.
inline constexpr ListLimit lists[] = {
    {"suggested_followups", 100, "follow-up questions"},
    {"citations", 500, "citations"},
    {"observed", 500, "observed facts"},
    {"modeled", 500, "modeled facts"},
    {"limitations", 500, "limitations"},
    {"notes", 500, "notes"},
    {"warnings", 500, "warnings"},
    {"disclosures", 500, "disclosures"},
    {"legs", 200, "legs"},
    {"strikes", 200, "strikes"},
    {"checkpoints", 2'000, "checkpoints"},
    {"engines", 100, "engines"},
    {"estimators", 100, "estimators"},
    {"datasets", 200, "datasets"},
    {"presets", 500, "presets"},
    {"identities", 100, "identities"},
    {"named_scenarios", 500, "stress scenarios"},
    {"rows", 1'000, "table rows"},
    // A modeled surface: its traces, and the points of each, drawn cell by cell in 3D.
    {"data", 100, "plot traces"},
    {"x", 200, "surface points"},
    {"y", 200, "surface points"},
    {"z", 200, "surface points"},
    // Heat maps and their axes.
    {"european_value_grid", 500, "grid values"},
    {"american_crr_value_grid", 500, "grid values"},
    {"early_exercise_premium_grid", 500, "grid values"},
    {"intrinsic_grid", 500, "grid values"},
    {"spot_vol_matrix", 500, "grid values"},
    {"underlying_prices", 500, "grid points"},
    {"days_to_expiration", 500, "grid points"},
    {"spot_grid_prices", 500, "grid points"},
    {"vol_shift_grid_pts", 500, "grid points"},
};

// The limit of the list under this member.
const ListLimit& limitFor(QByteArrayView key);

// Throws TooManyItems naming the first list over its limit, with its path ("visualization.
// interactive_plot.data[0].z"), or saying that the document holds more values than any answer.
// Text that is not JSON passes, for the parser to refuse.
void require(const QByteArray& document);

// A list that was cut: where it stood, how many items it held and how many were kept.
struct Cut
{
    QString path;
    qsizetype held = 0;
    qsizetype kept = 0;
    QString items;

    // "“suggested_followups” holds 1000000 follow-up questions; only the first 100 were read."
    QString sentence() const;
};

struct Trimmed
{
    QByteArray document;
    QList<Cut> cuts;
};

// The document with every list over its limit cut to its first items, for readers that keep
// what they can. Throws TooManyItems when what is kept still holds more values than any answer.
Trimmed trimmed(const QByteArray& document);

} // namespace Bounds

} // namespace Json
