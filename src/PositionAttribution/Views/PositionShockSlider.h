#pragma once

#include <QWidget>
#include <functional>

class ConsoleTextLabel;
class QSlider;

// One shock slider: the title and the value text over a slider that moves in fixed steps over a
// closed range. Dragging reports every step (`edited`) and the end of the drag
// (`editingFinished`) when it left the thumb elsewhere than it was pressed; a wheel notch, a key or
// a click on the track is one edit that also ends at once, unless the slider is held down while
// the keys walk it (a slider whose value is sent, ConsoleSettledChoice): that walk ends as a drag
// does. A value set by the program moves the thumb without reporting anything.
class PositionShockSlider : public QWidget
{
    Q_OBJECT

public:
    using Formatter = std::function<QString(double)>;

    PositionShockSlider(const QString& title, double minimum, double maximum, double step,
                        Formatter formatter, QWidget* parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);
    QSlider* slider() const { return m_slider; }
    QString valueText() const;

signals:
    void edited(double value);
    void editingFinished();

private:
    double valueAt(int position) const;
    void showValue();

    double m_minimum;
    double m_step;
    double m_value = 0;
    double m_valueAtPress = 0;
    Formatter m_formatter;
    ConsoleTextLabel* m_valueText;
    QSlider* m_slider;
};
