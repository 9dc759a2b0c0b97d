#pragma once

#include <QWidget>

class NativeIntelligenceViewModel;

// The research templates as a grid of cards; choosing one puts its prompt into the composer on
// the conversation tab and sends nothing.
class IntelligenceStartersStage : public QWidget
{
    Q_OBJECT

public:
    explicit IntelligenceStartersStage(NativeIntelligenceViewModel& viewModel,
                                       QWidget* parent = nullptr);
};
