#include "Shell/StageHeader.h"

#include "Architecture/DestinationPresentation.h"
#include "Design/ConsoleAppearance.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbol.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Shell/StageCommands.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* makeHeaderButton(const StageCommands::Command& command, QWidget* parent)
{
    auto* button =
        new QPushButton(ConsoleSymbol::tintedIcon(command.symbol, ConsoleTheme::primaryInk()),
                        command.title, parent);
    button->setObjectName(command.objectName);
    button->setToolTip(command.helpText());
    button->setFont(ConsoleFont::control());
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

StageHeader::StageHeader(QWidget* parent)
    : QWidget(parent), m_title(new ConsoleTextLabel(QString(), ConsoleFont::windowTitle(),
                                                    ConsoleTheme::primaryInk(), this)),
      m_subtitle(new ConsoleTextLabel(QString(), ConsoleFont::secondary(),
                                      ConsoleTheme::secondaryInk(), this)),
      m_saveButton(makeHeaderButton(
          StageCommands::saveSnapshot(QStringLiteral("stageSaveSnapshotButton")), this)),
      m_refreshButton(
          makeHeaderButton(StageCommands::refresh(QStringLiteral("stageRefreshButton")), this))
{
    setObjectName(QStringLiteral("stageHeader"));
    m_title->setObjectName(QStringLiteral("stageTitle"));
    m_subtitle->setObjectName(QStringLiteral("stageSubtitle"));
    m_title->setMaximumLineCount(1);
    m_subtitle->setMaximumLineCount(1);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 12, 22, 12);
    row->setSpacing(14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    row->addSpacing(12);
    row->addWidget(m_saveButton);
    row->addWidget(m_refreshButton);

    connect(m_saveButton, &QPushButton::clicked, this, &StageHeader::saveRequested);
    connect(m_refreshButton, &QPushButton::clicked, this, &StageHeader::refreshRequested);
}

bool StageHeader::canSaveSnapshot(ConsoleDestination destination)
{
    return destination != ConsoleDestination::savedResearch &&
           destination != ConsoleDestination::account;
}

void StageHeader::showDestination(ConsoleDestination destination)
{
    m_title->setText(DestinationPresentation::title(destination));
    m_subtitle->setText(DestinationPresentation::subtitle(destination));
    m_saveButton->setVisible(canSaveSnapshot(destination));
}

bool StageHeader::event(QEvent* event)
{
    if (isPaletteChangeEvent(event))
        update();
    return QWidget::event(event);
}

void StageHeader::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), ConsoleTheme::surfacePrimary().resolved());
}
