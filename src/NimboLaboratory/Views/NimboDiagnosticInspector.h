#pragma once

#include "Design/ConsoleScrollPage.h"

class ConsoleBadge;
class NimboLabViewModel;
class QVBoxLayout;

// The provenance and diagnostics section: the provenance badge over the subject, sample and
// calibration, reproducibility and limitations panels.
class NimboDiagnosticInspector : public ConsoleScrollPage
{
    Q_OBJECT

public:
    explicit NimboDiagnosticInspector(NimboLabViewModel& viewModel, QWidget* parent = nullptr);

    ConsoleBadge* provenanceBadge() const { return m_badge; }

private:
    void rebuild();

    NimboLabViewModel& m_viewModel;
    ConsoleBadge* m_badge;
    QVBoxLayout* m_subject;
    QVBoxLayout* m_sample;
    QVBoxLayout* m_reproducibility;
    QVBoxLayout* m_limitations;
};
