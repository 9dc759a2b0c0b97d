#include "PositionAttribution/Views/PositionShockSlider.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "PositionAttribution/Views/PositionViewParts.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

PositionShockSlider::PositionShockSlider(const QString& title, double minimum, double maximum,
                                         double step, Formatter formatter, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_step(step), m_formatter(std::move(formatter)),
      m_valueText(PositionViewParts::text(QString(), ConsoleFont::numericReadout(),
                                          ConsoleTheme::secondaryInk(), this)),
      m_slider(new QSlider(Qt::Horizontal, this))
{
    m_valueText->setObjectName(QStringLiteral("shockValueText"));
    m_valueText->setAllowsTruncation(false);
    m_slider->setObjectName(QStringLiteral("shockSlider"));
    m_slider->setAccessibleName(title);
    // The slider counts whole steps; the value is minimum + steps x step.
    m_slider->setRange(0, int(std::lround((maximum - minimum) / step)));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, m_slider->maximum() / 10));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(
        PositionViewParts::text(title, ConsoleFont::control(), ConsoleTheme::primaryInk(), this),
        1);
    header->addWidget(m_valueText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(header);
    column->addWidget(m_slider);

    connect(m_slider, &QSlider::sliderMoved, this, [this](int position) {
        m_value = valueAt(position);
        showValue();
        emit edited(m_value);
    });
    connect(m_slider, &QSlider::sliderReleased, this, &PositionShockSlider::editingFinished);
    // Keys and clicks on the track: the new position is known before it becomes the value.
    connect(m_slider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderMove)
            return; // a drag, reported by sliderMoved
        m_value = valueAt(m_slider->sliderPosition());
        showValue();
        emit edited(m_value);
        emit editingFinished();
    });
    showValue();
}

double PositionShockSlider::valueAt(int position) const
{
    return m_minimum + double(position) * m_step;
}

void PositionShockSlider::setValue(double value)
{
    m_value = value;
    const QSignalBlocker blocker(m_slider);
    if (std::isfinite(value))
        m_slider->setValue(int(std::lround((value - m_minimum) / m_step)));
    showValue();
}

QString PositionShockSlider::valueText() const
{
    return m_valueText->text();
}

void PositionShockSlider::showValue()
{
    m_valueText->setText(m_formatter(m_value));
}
