#pragma once

#include <QWidget>

// One summary metric of a saved snapshot: its key over its value on a recessed plate.
class SummaryMetricChip : public QWidget
{
    Q_OBJECT

public:
    SummaryMetricChip(const QString& key, const QString& value, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
