#pragma once

#include "Design/ConsolePlainButton.h"

#include "Design/ConsoleScrollPage.h"

class ConsoleTextLabel;
class NimboLabViewModel;
class QVBoxLayout;
struct EstimatorLabCard;
struct NimboLabAnalysisResponse;

// One estimator of the rail: a selection symbol, its name and its forecast at the horizon (or
// why it is ineligible) on a plate; disabled while the estimator is ineligible. The active row
// wears the accent (a wash, a border and a bar along its leading edge); keyboard focus draws a
// ring of its own.
class NimboEstimatorRow : public ConsolePlainButton
{
    Q_OBJECT

public:
    NimboEstimatorRow(const NimboLabAnalysisResponse& analysis, const EstimatorLabCard& card,
                      bool active, qint64 horizon, QWidget* parent = nullptr);

    const QString& method() const { return m_method; }
    bool isActive() const { return m_active; }
    QString readout() const { return m_readout; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A readout too long for the row (a reason beside a "—") wraps, and the row grows with it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // The row of an ineligible estimator was clicked: disabled, it puts nothing in front, and
    // the rail says why.
    void refused();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width the name and the readout are drawn in, in a row of that width.
    static qreal textWidth(qreal rowWidth);
    QFont readoutFont() const;
    // The readout's height, wrapped within that text width.
    qreal readoutHeight(qreal width) const;

    QString m_method;
    // The name as the row draws it (one line, cut to a title's length) and as the service gave it.
    QString m_name;
    QString m_wholeName;
    QString m_readout;
    bool m_active;
    bool m_ineligible;
};

// The estimators section: the list to pick the primary estimator from (with a note saying why an
// estimator picked there gives no forecast and which one stands in, or why the ineligible one
// clicked is not put in front), the overlay checkboxes of the trajectory chart and the active
// estimator's note.
class NimboEstimatorRail : public ConsoleScrollPage
{
    Q_OBJECT

public:
    explicit NimboEstimatorRail(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

private:
    void rebuild();

    NimboLabViewModel& m_viewModel;
    ConsoleTextLabel* m_forecastNote;
    // Why the ineligible row last clicked is not put in front; gone with the next rebuild.
    ConsoleTextLabel* m_refusalNote;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_overlays;
    QVBoxLayout* m_rightColumn;
    QWidget* m_notePanel = nullptr;
};
