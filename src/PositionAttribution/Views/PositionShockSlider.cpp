#include "PositionAttribution/Views/PositionShockSlider.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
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
    ConsolePlainText::setAccessibleName(*m_slider, title);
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

    // Every way the thumb moves (drag, wheel, arrow and page keys, a click on the track) ends in
    // valueChanged; the program's own updates come under a signal blocker. So the value, its
    // text and what the view model sends are always the thumb's position.
    connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int position) {
        m_value = valueAt(position);
        showValue();
        emit edited(m_value);
        if (!m_slider->isSliderDown())
            emit editingFinished(); // a drag ends only when the thumb is released
    });
    // A press that leaves the thumb where it was (a click on the thumb, a drag back to the start)
    // asks for nothing: one value, one request.
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_valueAtPress = m_value; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (m_value != m_valueAtPress)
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
