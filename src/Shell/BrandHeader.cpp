/*
 * Lays out the top of the rail once, in the constructor: the round mark on the left and, beside
 * it, a two-part name above a version line. Everything is fixed text held by child widgets and
 * layouts, so there is no state to refresh.
 */
#include "Shell/BrandHeader.h"

#include "Design/ConsoleFont.h"
#include "Design/ConsoleTextLabel.h"
#include "Design/ConsoleTheme.h"
#include "Shell/BrandMarkView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

BrandHeader::BrandHeader(QWidget* parent) : QWidget(parent)
{
    // Parenting each label to the header keeps ownership in one place.
    const auto oneLineLabel = [this](const QString& text, const QFont& font,
                                     const ConsoleColor& color) {
        auto* label = new ConsoleTextLabel(text, font, color, this);
        label->setMaximumLineCount(1);
        label->setAllowsTruncation(false);
        return label;
    };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 14);
    row->setSpacing(11);
    row->addWidget(new BrandMarkView(this), 0, Qt::AlignVCenter);

    // Created without a parent; addLayout at the end hands it, with its nested line, to the row.
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(4);
    nameLine->addWidget(oneLineLabel(QStringLiteral("Yarvo"), ConsoleFont::system(15, QFont::Bold),
                                     ConsoleTheme::primaryInk()),
                        0, Qt::AlignBottom);
    nameLine->addWidget(oneLineLabel(QStringLiteral("Zedev"),
                                     ConsoleFont::system(13.5, QFont::Medium),
                                     ConsoleTheme::secondaryInk()),
                        0, Qt::AlignBottom);
    // Takes up the spare width, so the two parts of the name stay together at the left.
    nameLine->addStretch(1);
    names->addLayout(nameLine);
    names->addWidget(oneLineLabel(QStringLiteral("Console · 0.3.0"),
                                  ConsoleFont::system(11, QFont::Medium),
                                  ConsoleTheme::tertiaryInk()));
    row->addLayout(names, 1);
}
