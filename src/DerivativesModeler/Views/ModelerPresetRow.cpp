/*
 * Adds a one-line perspective label to the title line of a preset row and recolours it when the
 * row's selection changes. The base row receives the title and the blurb and tracks the selection;
 * this class looks after the label alone.
 */
#include "DerivativesModeler/Views/ModelerPresetRow.h"

#include "DerivativesModeler/ModelerPresets.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>

namespace {

constexpr int inset = 12;

} // namespace

ModelerPresetRow::ModelerPresetRow(const ModelerPreset& preset, QWidget* parent)
    : ConsolePresetRow(preset.title, preset.blurb, inset, 1, parent),
      m_perspective(new ConsoleTextLabel(ModelerPerspectives::label(preset.perspective),
                                         ConsoleFont::kicker(), ConsoleTheme::signalCyan(), this))
{
    // ModelerScenarioSetupStage::showSelectedPreset compares this name with the view model's
    // selected title to find the row to mark, so it has to stay the preset's title.
    setObjectName(preset.title);
    ConsolePlainText::setToolTip(*this, preset.question);
    m_perspective->setObjectName(QStringLiteral("presetPerspectiveLabel"));
    // A press on the label falls through to the row, which is the button that reports the click.
    m_perspective->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_perspective->setMaximumLineCount(1);
    m_perspective->setAllowsTruncation(false);
    titleLine()->addWidget(m_perspective);
}

QString ModelerPresetRow::perspectiveLabel() const
{
    return m_perspective->text();
}

void ModelerPresetRow::selectionChanged()
{
    m_perspective->setColor(isSelected() ? ConsoleTheme::electricBlue()
                                         : ConsoleTheme::signalCyan());
}
