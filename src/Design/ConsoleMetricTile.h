#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

class ConsoleTextLabel;

// A labelled numeric readout: a kicker label, the value large in a tint (shrinking to 72 % of
// its size before it is truncated, always on one line) and an optional detail of at most three
// lines, on a primary plate. It stretches to the width it is offered.
class ConsoleMetricTile : public QWidget
{
    Q_OBJECT

public:
    explicit ConsoleMetricTile(QWidget* parent = nullptr);
    ConsoleMetricTile(const QString& label, const QString& value, const QString& detail,
                      const ConsoleColor& tint, QWidget* parent = nullptr);

    QString label() const;
    void setLabel(const QString& label);

    QString value() const;
    void setValue(const QString& value);

    // An empty detail shows no detail line.
    QString detail() const;
    void setDetail(const QString& detail);

    ConsoleColor tint() const;
    void setTint(const ConsoleColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ConsoleTextLabel* m_label;
    ConsoleTextLabel* m_value;
    ConsoleTextLabel* m_detail;
};
