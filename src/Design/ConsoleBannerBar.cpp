#include "Design/ConsoleBannerBar.h"

#include "Design/ConsoleBorderedPlate.h"
#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFocus.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsolePlainText.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Platform/TextExcerpt.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int horizontalInset = 20;
constexpr int verticalInset = 9;
constexpr int spacing = 10;
constexpr qreal symbolPoints = 13.0;
constexpr qreal washOpacity = 0.1;
constexpr int cardInset = 12;
constexpr qreal cardCornerRadius = 7.0;
constexpr qreal cardBorderOpacity = 0.32;
constexpr int detailsSpacing = 8;
constexpr int detailsInset = 6;
constexpr qreal detailsCornerRadius = 6.0;
constexpr int detailsMaximumHeight = 200;
// The summary never needs more of a text than three lines can show at any window width; laying
// out a whole 100 KB page for three lines would cost every resize.
constexpr qsizetype summaryCharacterLimit = 2000;

// The text on one paragraph (a server's page spread over many lines still fills the three),
// cut to what three lines can show.
QString summaryOf(const QString& text)
{
    return text.left(summaryCharacterLimit * 2).simplified().left(summaryCharacterLimit);
}

// Whether the summary holds less than the text, judged without going through a text of any size.
bool isShortened(const QString& summary, const QString& text)
{
    return text.size() > summaryCharacterLimit * 2 || summary.size() < text.simplified().size();
}

// The start of a long text, never cut inside a character, and how many bytes were left out; a
// failure's details that were cut where the reply arrived come as such an excerpt already.
QString excerptOf(const QString& text)
{
    static_assert(ConsoleBannerBar::detailsCharacterLimit == TextExcerpt::characterLimit);
    return TextExcerpt::of(text);
}

// The details box. Plain text is laid out a screenful at a time as it scrolls, where a rich text
// box lays out all it holds at every open and every width. It tells its banner once its lines
// have the new width.
class DetailsView : public QPlainTextEdit
{
public:
    std::function<void()> widthChanged;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        if (widthChanged)
            widthChanged();
    }
};

} // namespace

ConsoleBannerBar::ConsoleBannerBar(const QString& symbolName, const ConsoleColor& tint,
                                   const QString& text, QWidget* parent)
    : QWidget(parent), m_tint(tint),
      m_symbol(new ConsoleSymbolView(symbolName, tint, symbolPoints, this)),
      m_text(new ConsoleTextLabel(QString(), ConsoleFont::secondary(), ConsoleTheme::primaryInk(),
                                  this)),
      m_dismissButton(
          new ConsoleBorderlessButton(QStringLiteral("Dismiss"), ConsoleFont::secondary(), this)),
      m_detailsButton(new ConsoleBorderlessButton(QStringLiteral("Show Details"),
                                                  ConsoleFont::secondary(), this)),
      m_detailsRow(new QWidget(this)), m_detailsView(new DetailsView)
{
    // Arriving at a screen never puts the keyboard on a banner: the next Space would dismiss a
    // message not yet read.
    ConsoleFocus::setPassedOnArrival(*this);
    m_symbol->setObjectName(QStringLiteral("bannerSymbol"));
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_text->setMaximumLineCount(summaryLineCount);
    m_detailsButton->setObjectName(QStringLiteral("bannerDetailsButton"));
    m_detailsButton->hide();
    m_dismissButton->setObjectName(QStringLiteral("bannerDismissButton"));
    m_dismissButton->hide();
    connect(m_detailsButton, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    connect(m_dismissButton, &QAbstractButton::clicked, this, &ConsoleBannerBar::onDismissClicked);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // The text takes the whole width left beside the symbol and the buttons, so a long message
    // wraps at the banner's edge rather than at the label's own preferred width.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_detailsButton, 0, Qt::AlignVCenter);
    row->addWidget(m_dismissButton, 0, Qt::AlignVCenter);

    // The whole text, beneath the summary and in line with it: selectable, so it can be copied
    // into a report, and scrolling within a bounded height.
    m_detailsView->setObjectName(QStringLiteral("bannerDetails"));
    m_detailsView->setReadOnly(true);
    m_detailsView->setFrameShape(QFrame::NoFrame);
    m_detailsView->setFont(ConsoleFont::secondary());
    m_detailsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette clear = m_detailsView->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_detailsView->setPalette(clear);
    // The box's height follows the width it is given.
    static_cast<DetailsView*>(m_detailsView)->widthChanged = [this] {
        if (m_expanded)
            fitDetailsHeight();
    };
    auto* plate =
        new ConsoleBorderedPlate(ConsoleTheme::surfacePrimary(), detailsCornerRadius, m_detailsRow);
    auto* plateLayout = new QVBoxLayout(plate);
    plateLayout->setContentsMargins(detailsInset, detailsInset, detailsInset, detailsInset);
    plateLayout->addWidget(m_detailsView);
    auto* detailsLayout = new QHBoxLayout(m_detailsRow);
    detailsLayout->setContentsMargins(m_symbol->sizeHint().width() + spacing, 0, 0, 0);
    detailsLayout->addWidget(plate);
    m_detailsRow->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    column->setSpacing(detailsSpacing);
    column->addLayout(row);
    column->addWidget(m_detailsRow);

    // Not fixed in height: the summary wraps, and the banner must take the height its lines
    // need at its width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
    putDetailsBeforeDismiss();
}

void ConsoleBannerBar::putDetailsBeforeDismiss()
{
    // Tab reads the buttons as they stand, left to right, then the details box beneath them.
    // Qt 6.4's setTabOrder leaves the chain as it was when the second of the pair stands right
    // before the first, as the dismiss button (made first) does: it moves past the box first.
    setTabOrder(m_detailsView, m_dismissButton);
    setTabOrder(m_detailsButton, m_dismissButton);
}

QString ConsoleBannerBar::symbolName() const
{
    return m_symbol->symbolName();
}

void ConsoleBannerBar::setSymbolName(const QString& symbolName)
{
    m_symbol->setSymbolName(symbolName);
}

void ConsoleBannerBar::setTint(const ConsoleColor& tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    m_symbol->setTint(tint);
    update();
}

void ConsoleBannerBar::setText(const QString& text)
{
    if (text == m_fullText && !m_text->text().isEmpty())
        return;
    m_fullText = text;
    const QString summary = summaryOf(text);
    m_text->setText(summary);
    m_summaryShortened = isShortened(summary, text);
    // Cut once, as the text arrives: opening the details then costs the same whatever its size.
    m_textExcerpt = excerptOf(text);
    // The accessible name is the message, not its summary, as far as the details show it.
    ConsolePlainText::setAccessibleName(*m_text, m_textExcerpt);
    m_expanded = false;
    showDetailsControl();
    showDetailsView();
}

void ConsoleBannerBar::setDetails(const QString& details)
{
    if (details == m_details)
        return;
    m_details = details;
    m_detailsExcerpt = excerptOf(details);
    m_expanded = false;
    showDetailsControl();
    showDetailsView();
}

void ConsoleBannerBar::setExpanded(bool expanded)
{
    expanded = expanded && m_detailsButton->isVisibleTo(this);
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    showDetailsView();
}

void ConsoleBannerBar::setShape(Shape shape)
{
    if (shape == m_shape)
        return;
    m_shape = shape;
    if (shape == Shape::card)
        layout()->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    else
        layout()->setContentsMargins(horizontalInset, verticalInset, horizontalInset,
                                     verticalInset);
    update();
}

void ConsoleBannerBar::setDismissAction(std::function<void()> action)
{
    m_dismissAction = std::move(action);
    m_dismissButton->setVisible(static_cast<bool>(m_dismissAction));
    showDetailsControl();
}

bool ConsoleBannerBar::summaryIsCut() const
{
    if (m_summaryShortened)
        return true;
    // Judged at the width the summary has while "Show Details" stands beside it, so the
    // control does not come and go at the width where the text would just fit without it.
    const QMargins margins = layout()->contentsMargins();
    int besideButtons = width() - margins.left() - margins.right() - m_symbol->sizeHint().width() -
                        m_detailsButton->sizeHint().width() - 2 * spacing;
    if (m_dismissAction)
        besideButtons -= m_dismissButton->sizeHint().width() + spacing;
    return !m_text->showsWholeText(std::max(1, besideButtons));
}

void ConsoleBannerBar::showDetailsControl()
{
    const bool offered = !m_details.isEmpty() || summaryIsCut();
    m_detailsButton->setVisible(offered);
    if (!offered && m_expanded) {
        m_expanded = false;
        showDetailsView();
    }
}

void ConsoleBannerBar::showDetailsView()
{
    m_detailsButton->setTitle(m_expanded ? QStringLiteral("Hide Details")
                                         : QStringLiteral("Show Details"));
    if (!m_expanded) {
        m_detailsRow->hide();
        m_detailsView->clear();
        return;
    }
    const QString whole = expandedText();
    if (m_detailsView->toPlainText() != whole)
        m_detailsView->setPlainText(whole);
    m_detailsRow->show();
    fitDetailsHeight();
}

void ConsoleBannerBar::fitDetailsHeight()
{
    // As tall as the text needs at the box's width, up to the bound; the rest scrolls. Only the
    // lines up to the bound are laid out to learn it.
    if (m_detailsView->viewport()->width() < 2)
        return; // not laid out yet: its first resize comes back here
    QTextDocument* document = m_detailsView->document();
    const QAbstractTextDocumentLayout* lines = document->documentLayout();
    qreal needed = 2 * document->documentMargin();
    for (QTextBlock block = document->begin(); block.isValid() && needed < detailsMaximumHeight;
         block = block.next())
        needed += lines->blockBoundingRect(block).height();
    const int height = std::clamp(int(std::ceil(needed)), 1, detailsMaximumHeight);
    if (height != m_detailsView->height())
        m_detailsView->setFixedHeight(height);
}

QString ConsoleBannerBar::expandedText() const
{
    if (m_details.isEmpty())
        return m_textExcerpt;
    if (!summaryIsCut())
        return m_detailsExcerpt;
    return m_textExcerpt + QStringLiteral("\n\n") + m_detailsExcerpt;
}

void ConsoleBannerBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showDetailsControl();
}

void ConsoleBannerBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor wash = m_tint.withOpacity(washOpacity).resolved();
    if (m_shape == Shape::bar) {
        painter.fillRect(rect(), wash);
        return;
    }
    ConsoleCardPainter::fillCard(painter, rect(), cardCornerRadius, wash);
    ConsoleCardPainter::strokeCardBorder(painter, rect(), cardCornerRadius,
                                         m_tint.withOpacity(cardBorderOpacity).resolved());
}

void ConsoleBannerBar::onDismissClicked()
{
    // The action may delete this banner, so it runs on a copy and touches nothing after.
    const std::function<void()> action = m_dismissAction;
    if (action)
        action();
}
