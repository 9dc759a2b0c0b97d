#pragma once

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleColor.h"
#include "Design/charts/AdaptiveChartView.h"
#include "NimboLaboratory/NimboLabChartData.h"

#include <QWidget>
#include <functional>

class ConsoleTextLabel;
class QHBoxLayout;
class QVBoxLayout;

// The pieces every chart card of the forecast laboratory shares: the card frame with its
// title, subtitle and readout chips, the chips themselves, the legend swatches, and a chart view
// whose marks are made again when the appearance changes (they carry resolved colours).

ConsoleColor nimboTintColor(NimboTint tint);

// A two-line readout: a kicker label over the value in the tint, on an elevated plate with a
// border of the tint.
class NimboMetricChip : public QWidget
{
    Q_OBJECT

public:
    explicit NimboMetricChip(const NimboChip& chip, QWidget* parent = nullptr);

    const NimboChip& chip() const { return m_chip; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NimboChip m_chip;
};

// One row of chips, replaced whole.
class NimboChipRow : public QWidget
{
    Q_OBJECT

public:
    explicit NimboChipRow(QWidget* parent = nullptr);
    void setChips(const QList<NimboChip>& chips);
    QList<NimboChip> chips() const;

private:
    QHBoxLayout* m_row;
};

// A row of legend entries: a small rounded swatch and its label, entries 16 points apart.
class NimboLegendRow : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        ConsoleColor color;
        QString label;
    };

    explicit NimboLegendRow(QWidget* parent = nullptr);
    void setEntries(const QList<Entry>& entries);
    QStringList labels() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Each entry's rectangle on a width, wrapping to more lines when needed.
    QList<QRectF> layoutEntries(int width) const;

    QList<Entry> m_entries;
};

// A chart of the forecast laboratory: an adaptive chart view (its marks follow a switch between
// light and dark) whose function is given at construction; rebuild() when the analysis changes.
class NimboChartView : public AdaptiveChartView
{
    Q_OBJECT

public:
    explicit NimboChartView(Builder build, QWidget* parent = nullptr);
};

// The frame of every chart card: the primary surface inside a hairline, 18 points of padding,
// a header of title, subtitle and chips, then the card's own content 14 points apart.
class NimboChartCard : public ConsoleBorderedPlate
{
    Q_OBJECT

public:
    explicit NimboChartCard(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setChips(const QList<NimboChip>& chips);
    QString title() const;
    QString subtitle() const;
    NimboChipRow* chipRow() const { return m_chips; }

protected:
    QVBoxLayout* contentLayout() const { return m_column; }

private:
    ConsoleTextLabel* m_title;
    ConsoleTextLabel* m_subtitle;
    NimboChipRow* m_chips;
    QVBoxLayout* m_column;
};

// A label for the cards' texts: plain text, one font role, an adaptive colour, wrapped.
ConsoleTextLabel* nimboLabel(const QString& text, const QFont& font, const ConsoleColor& color,
                             QWidget* parent, const QString& objectName = QString());
