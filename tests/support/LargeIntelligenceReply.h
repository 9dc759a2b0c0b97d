/*
 * Generates a long Markdown answer and the JSON reply around it. replyBody() serializes what
 * replyObject() assembles, which takes its main text from narrative(), which in turn strings
 * together paragraph() texts, a code block and a table. Numbers come from loop indexes alone, with
 * no randomness or clock, so a shape gives the same content on each run.
 */
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A long research answer as the service may send it: paragraphs with inline styling, links and
// unbroken tokens, a table of thousands of rows, a fenced code block, 60 follow-up questions and
// 300 citations. Two shapes: the one-megabyte answer (1,000 paragraphs, 6,000 rows) and a
// smaller one (400 paragraphs, 3,000 rows). The tests and the benchmark share it.
namespace LargeIntelligenceReply {

struct Shape
{
    // Total over the whole answer; narrative() puts half of them before the table and the rest
    // after it.
    int paragraphs;
    int tableRows;
};

constexpr Shape megabyte{1000, 6000};
constexpr Shape medium{400, 3000};
constexpr int followupCount = 60;
constexpr int citationCount = 300;

inline QString paragraph(int index)
{
    // The remainders keep the numbers in range: the second stays within 10 to 99, so "0.%2" has
    // two decimals, and the third within 3 to 19. Index 95 gives 0.15 and 13 sessions.
    return QStringLiteral(
               "Paragraph %1. The **short put** at the lower strike carries most of the "
               "*theta* while the long wing caps the loss; `delta_hedge_ratio` stays near "
               "0.%2 through the first week. Realised volatility ran below implied for %3 "
               "sessions, which is what the [Cboe primer](https://www.cboe.com/education/) "
               "calls a positive variance risk premium. A calendar roll at expiry keeps the "
               "structure's vega short, while the gamma of the short strikes grows as the "
               "days to expiration fall, so the position needs closer watching near the "
               "strikes than its premium suggests. Breakevens move outward by the credit "
               "received, and the width of the wings sets the capital at risk per contract.")
        .arg(index)
        .arg(index % 90 + 10)
        .arg(index % 17 + 3);
}

inline QString narrative(Shape shape = megabyte)
{
    QString text = QStringLiteral("# SPY iron condor research\n\n");
    // Integer division gives an odd paragraph to the second half: of 5, paragraphs 0 and 1 come
    // here and 2 to 4 after the table. The blank line after each keeps Markdown from joining them
    // into one.
    for (int i = 0; i < shape.paragraphs / 2; ++i)
        text += paragraph(i) + QStringLiteral("\n\n");
    text += QStringLiteral("```python\npremium = 9.85 - 5.60\nprint(premium)\n```\n\n");
    // The separator line needs as many cells as the header, eight, or Markdown readers do not take
    // the block for a table; the rows below fill the same eight.
    text += QStringLiteral("| Strike | Expiry | Bid | Ask | IV % | Delta | Gamma | Theta |\n"
                           "|---|---|---|---|---|---|---|---|\n");
    // Row 125 reads strike 405, expiry 2025-06-19, bid 3.55, ask 3.65, IV 26, delta -0.45, gamma
    // 0.09, theta -0.15. The ask stays 0.10 above the bid because both use the same remainder.
    // Rows are not unique: the pattern starts again at row 1800.
    for (int row = 0; row < shape.tableRows; ++row)
        text += QStringLiteral("| %1 | 2025-%2-19 | %3 | %4 | %5 | -0.%6 | 0.0%7 | -0.%8 |\n")
                    .arg(400 + row % 120)
                    .arg(row % 12 + 1, 2, 10, QLatin1Char('0'))
                    .arg(1.05 + row % 50 * 0.1, 0, 'f', 2)
                    .arg(1.15 + row % 50 * 0.1, 0, 'f', 2)
                    .arg(18 + row % 9)
                    .arg(row % 90 + 10)
                    .arg(row % 9 + 1)
                    .arg(row % 40 + 10);
    // This blank line ends the table; without it the next paragraph would be read as one more row.
    text += QStringLiteral("\n");
    for (int i = shape.paragraphs / 2; i < shape.paragraphs; ++i)
        text += paragraph(i) + QStringLiteral("\n\n");
    return text;
}

inline QJsonObject replyObject(Shape shape = megabyte)
{
    QJsonArray followups;
    for (int i = 0; i < followupCount; ++i)
        followups.append(QStringLiteral("What if implied volatility moves %1 points?").arg(i));
    QJsonArray citations;
    // The index in title and link keeps the citations distinct, while their source and date are
    // all the same.
    for (int i = 0; i < citationCount; ++i)
        citations.append(QJsonObject{
            {QStringLiteral("kind"), QStringLiteral("research")},
            {QStringLiteral("title"), QStringLiteral("Options research note %1").arg(i)},
            {QStringLiteral("source"), QStringLiteral("Public research desk")},
            {QStringLiteral("date"), QStringLiteral("2024-03-01")},
            {QStringLiteral("url"),
             QStringLiteral("https://research.example.org/notes/%1").arg(i)}});
    const QString text = narrative(shape);
    return QJsonObject{
        {QStringLiteral("answer"), text},
        {QStringLiteral("symbol"), QStringLiteral("SPY")},
        {QStringLiteral("suggested_followups"), followups},
        {QStringLiteral("citations"), citations},
        {QStringLiteral("epistemic_breakdown"),
         QJsonObject{{QStringLiteral("observed"), QJsonArray{QStringLiteral("Spot 452.10")}},
                     {QStringLiteral("modeled"), QJsonArray{QStringLiteral("Credit 1.92")}}}}};
}

inline QByteArray replyBody(Shape shape = megabyte)
{
    // Compact output adds no indentation, so the size comes almost wholly from the content.
    return QJsonDocument(replyObject(shape)).toJson(QJsonDocument::Compact);
}

} // namespace LargeIntelligenceReply
