#include "Design/ConsoleBannerBar.h"

#include "Design/ConsoleBorderlessButton.h"
#include "Design/ConsoleCardPainter.h"
#include "Design/ConsoleFont.h"
#include "Design/ConsoleSymbolView.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int horizontalInset = 20;
constexpr int verticalInset = 9;
constexpr int spacing = 10;
constexpr qreal symbolPoints = 13.0;
constexpr qreal washOpacity = 0.1;
constexpr int cardInset = 12;
constexpr qreal cardCornerRadius = 7.0;
constexpr qreal cardBorderOpacity = 0.32;

} // namespace

ConsoleBannerBar::ConsoleBannerBar(const QString& symbolName, const ConsoleColor& tint,
                                   const QString& text, QWidget* parent)
    : QWidget(parent), m_tint(tint),
      m_symbol(new ConsoleSymbolView(symbolName, tint, symbolPoints, this)),
      m_text(
          new ConsoleTextLabel(text, ConsoleFont::secondary(), ConsoleTheme::primaryInk(), this)),
      m_dismissButton(
          new ConsoleBorderlessButton(QStringLiteral("Dismiss"), ConsoleFont::secondary(), this))
{
    m_symbol->setObjectName(QStringLiteral("bannerSymbol"));
    m_text->setObjectName(QStringLiteral("bannerText"));
    m_dismissButton->setObjectName(QStringLiteral("bannerDismissButton"));
    m_dismissButton->hide();
    connect(m_dismissButton, &QAbstractButton::clicked, this, &ConsoleBannerBar::onDismissClicked);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    row->setSpacing(spacing);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // The text takes the whole width left beside the symbol and the dismiss control, so a long
    // message wraps at the banner's edge rather than at the label's own preferred width.
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    row->addWidget(m_dismissButton, 0, Qt::AlignVCenter);

    // Not fixed in height: a long text wraps, and the banner must take the height the wrapped
    // text needs at its width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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

QString ConsoleBannerBar::text() const
{
    return m_text->text();
}

void ConsoleBannerBar::setText(const QString& text)
{
    m_text->setText(text);
}

void ConsoleBannerBar::setDismissAction(std::function<void()> action)
{
    m_dismissAction = std::move(action);
    m_dismissButton->setVisible(static_cast<bool>(m_dismissAction));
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
