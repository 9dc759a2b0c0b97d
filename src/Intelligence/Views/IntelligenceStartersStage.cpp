/*
 * Builds the whole stage in its constructor: a centred column of limited width holding a sentence
 * of guidance and a grid with one card for each preset. No member is kept; the widgets belong to
 * their Qt parents, and a click goes straight from a card to the view model as draft text.
 */
#include "Intelligence/Views/IntelligenceStartersStage.h"

#include "Design/ConsoleAdaptiveGridLayout.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Intelligence/IntelligenceStarterPreset.h"
#include "Intelligence/NativeIntelligenceViewModel.h"
#include "Intelligence/Views/IntelligenceStarterCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int stageInset = 22;
constexpr int stageSpacing = 16;
constexpr int maximumColumnWidth = 1180;
constexpr int cardColumnWidth = 320;
constexpr int gridSpacing = 12;

} // namespace

IntelligenceStartersStage::IntelligenceStartersStage(NativeIntelligenceViewModel& viewModel,
                                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startersStage"));
    auto* centring = new QHBoxLayout(this);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(maximumColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(stageInset, stageInset, stageInset, stageInset);
    layout->setSpacing(stageSpacing);
    layout->addWidget(new ConsoleTextLabel(
        QStringLiteral("Select a quantitative research template to populate the composer without "
                       "submitting automatically."),
        ConsoleFont::body(), ConsoleTheme::secondaryInk(), column));
    auto* gridArea = new QWidget(column);
    auto* grid = new ConsoleAdaptiveGridLayout(cardColumnWidth, gridSpacing, gridSpacing, gridArea);
    NativeIntelligenceViewModel* model = &viewModel;
    for (const IntelligenceStarterPreset& preset : IntelligenceStarterPresets::all()) {
        auto* card = new IntelligenceStarterCard(
            preset, IntelligenceStarterCard::Style::startersTab, gridArea);
        // The prompt is copied into the lambda, so the connection does not depend on the loop's
        // preset. With the model as context object, Qt drops the connection when either the card
        // or the model is destroyed.
        connect(card, &QAbstractButton::clicked, model,
                [model, prompt = preset.prompt] { model->insertDraft(prompt); });
        grid->addWidget(card);
    }
    layout->addWidget(gridArea);
    layout->addStretch(1);
    // The column alone has a stretch above zero, so it takes the width first; past its maximum the
    // rest is shared by both sides. A stage 1400 wide leaves 110 on each.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);
}
