/*
 * Shows a finished read-out as two titled sliders and a P&L figure, and reports slider moves.
 * setReadout() writes texts, ranges, positions and colour without emitting, while a user's move
 * goes out as the raw slider index and changes no text here. The labels follow only when the owner
 * answers with a new read-out.
 */
#include "DerivativesModeler/Views/SurfaceReadoutPanel.h"

#include "DerivativesModeler/NativeSurface3DReadout.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace {

constexpr int columnSpacing = 18;
constexpr int horizontalInset = 14;
constexpr int verticalInset = 12;
constexpr qreal cornerRadius = 7.0;
constexpr int sliceSpacing = 4;
constexpr int pnlSpacing = 3;
constexpr int pnlMinimumWidth = 175;

ConsoleTextLabel* makeLabel(const QString& objectName, const QFont& font, const ConsoleColor& color,
                            QWidget* parent)
{
    auto* label = new ConsoleTextLabel(QString(), font, color, parent);
    label->setObjectName(objectName);
    // The label starts empty and stays on one line, so a long text does not make the panel taller.
    label->setMaximumLineCount(1);
    return label;
}

QSlider* makeSlider(const QString& objectName, const QString& accessibleName, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(objectName);
    ConsolePlainText::setAccessibleName(*slider, accessibleName);
    // Slider values are grid indices, so an arrow key moves by one slice; the page step is cut
    // from Qt's default of 10 to match.
    slider->setSingleStep(1);
    slider->setPageStep(1);
    return slider;
}

ConsoleColor colourOf(NativeSurface3DReadout::Tone tone)
{
    switch (tone) {
    case NativeSurface3DReadout::Tone::gain:
        return ConsoleTheme::emerald();
    case NativeSurface3DReadout::Tone::loss:
        return ConsoleTheme::crimson();
    // An undefined figure is neither gain nor loss and leaves the switch for the neutral ink
    // below.
    case NativeSurface3DReadout::Tone::undefined:
        break;
    }
    return ConsoleTheme::secondaryInk();
}

void setSlider(QSlider* slider, int maximum, int value)
{
    // A programmatic update is never the user's move.
    const QSignalBlocker blocker(slider);
    // The range is set before the value, or a growing grid would cut it: going from 0..20 to 0..40
    // with value 35, setValue() first would stop at 20. A shrinking range can itself move the
    // slider, say from 30 to 20, and so emit valueChanged; that is why the blocker covers both
    // calls.
    slider->setRange(0, maximum);
    slider->setValue(value);
}

} // namespace

// The labels start empty and the second slider starts without an accessible name, as these depend
// on the read-out and arrive with the first setReadout().
SurfaceReadoutPanel::SurfaceReadoutPanel(QWidget* parent)
    : ConsoleBorderedPlate(ConsoleTheme::surfaceElevated(), cornerRadius, parent),
      m_spotTitle(makeLabel(QStringLiteral("surfaceSpotSliceTitle"), ConsoleFont::kicker(),
                            ConsoleTheme::secondaryInk(), this)),
      m_spotValue(makeLabel(QStringLiteral("surfaceSpotSliceValue"), ConsoleFont::numericReadout(),
                            ConsoleTheme::primaryInk(), this)),
      m_spotSlider(
          makeSlider(QStringLiteral("surfaceSpotSlider"), QStringLiteral("Spot Slice"), this)),
      m_secondTitle(makeLabel(QStringLiteral("surfaceSecondAxisSliceTitle"), ConsoleFont::kicker(),
                              ConsoleTheme::secondaryInk(), this)),
      m_secondValue(makeLabel(QStringLiteral("surfaceSecondAxisSliceValue"),
                              ConsoleFont::numericReadout(), ConsoleTheme::primaryInk(), this)),
      m_secondSlider(makeSlider(QStringLiteral("surfaceSecondAxisSlider"), QString(), this)),
      m_pnlTitle(makeLabel(QStringLiteral("surfacePnlTitle"), ConsoleFont::kicker(),
                           ConsoleTheme::secondaryInk(), this)),
      m_pnlValue(makeLabel(QStringLiteral("surfacePnlValue"), ConsoleFont::metricHero(),
                           ConsoleTheme::emerald(), this))
{
    setObjectName(QStringLiteral("surfaceReadoutPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(columnSpacing);
    // Both slice columns have stretch 1 and share the spare width equally; the P&L column has 0
    // and keeps to the width it needs.
    row->addWidget(makeSliceColumn(m_spotTitle, m_spotValue, m_spotSlider), 1, Qt::AlignVCenter);
    row->addWidget(makeSliceColumn(m_secondTitle, m_secondValue, m_secondSlider), 1,
                   Qt::AlignVCenter);
    row->addWidget(makePnlColumn(), 0, Qt::AlignVCenter);

    // valueChanged covers mouse, wheel and keyboard alike. It would also fire for programmatic
    // updates, so every such update has to go through setSlider().
    connect(m_spotSlider, &QSlider::valueChanged, this, &SurfaceReadoutPanel::spotSliderEdited);
    connect(m_secondSlider, &QSlider::valueChanged, this,
            &SurfaceReadoutPanel::secondAxisSliderEdited);
}

void SurfaceReadoutPanel::setReadout(const NativeSurface3DReadout& readout)
{
    m_spotTitle->setText(readout.spotTitle);
    m_spotValue->setText(readout.spotText);
    setSlider(m_spotSlider, readout.spotSliderMaximum, readout.clampedCol);
    m_secondTitle->setText(readout.secondAxisTitle);
    m_secondValue->setText(readout.secondAxisText);
    // The second axis can change its meaning with the read-out, so its spoken name is renewed
    // along with the visible title.
    ConsolePlainText::setAccessibleName(*m_secondSlider, readout.secondAxisTitle);
    setSlider(m_secondSlider, readout.secondSliderMaximum, readout.clampedRow);
    m_pnlTitle->setText(readout.pnlTitle);
    m_pnlValue->setText(readout.pnlText);
    // Replaces the emerald given at construction, so the colour follows the tone of each read-out.
    m_pnlValue->setColor(colourOf(readout.pnlTone));
}

QWidget* SurfaceReadoutPanel::makeSliceColumn(ConsoleTextLabel* title, ConsoleTextLabel* value,
                                              QSlider* slider)
{
    // Adding the widgets to this column's layout makes the column their parent in place of the
    // panel; Qt then deletes them along with it.
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(sliceSpacing);
    auto* line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(title);
    // The stretch takes the spare width, which holds the title at the left edge and the value at
    // the right.
    line->addStretch(1);
    line->addWidget(value);
    stack->addLayout(line);
    stack->addWidget(slider);
    return column;
}

QWidget* SurfaceReadoutPanel::makePnlColumn()
{
    auto* column = new QWidget(this);
    // Keeps room for the figure, so that the sliders do not change width with each short P&L text;
    // a text wider than this can still widen the column.
    column->setMinimumWidth(pnlMinimumWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(pnlSpacing);
    m_pnlTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pnlValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The alignment given to the layout puts the label itself at the right edge, while
    // setAlignment() above places the text inside the label.
    stack->addWidget(m_pnlTitle, 0, Qt::AlignRight);
    stack->addWidget(m_pnlValue, 0, Qt::AlignRight);
    return column;
}
