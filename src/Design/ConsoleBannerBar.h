#pragma once

#include "Design/ConsoleColor.h"

#include <QWidget>

#include <functional>

class ConsoleBorderlessButton;
class ConsoleSymbolView;
class ConsoleTextLabel;
class QPlainTextEdit;

// A full-width message bar for errors, status and notices: a tinted symbol, the text, and a
// "Dismiss" button at the trailing end when a dismiss action is given, on a wash of the tint.
// The text shows on at most three lines, so a long one (a proxy's whole HTML page) never takes
// over the window; when it is cut short, or when the banner carries details, "Show Details"
// opens the text beneath it in a box of bounded height that scrolls and can be copied: a text
// of any length up to detailsCharacterLimit whole, and of a longer one its start and how many
// bytes were left out, so that opening it never stalls the window.
// The banner never hides itself; its owner removes it, typically in the dismiss action.
class ConsoleBannerBar : public QWidget
{
    Q_OBJECT

public:
    enum class Shape
    {
        // The wash fills the whole bar, inset 20 points left and right and 9 top and bottom.
        bar,
        // A card among cards (the account screen's notices): the wash in a rounded rectangle of
        // radius 7 with a border of the tint, inset 12 points on every side.
        card,
    };

    ConsoleBannerBar(const QString& symbolName, const ConsoleColor& tint, const QString& text,
                     QWidget* parent = nullptr);

    QString symbolName() const;
    void setSymbolName(const QString& symbolName);

    ConsoleColor tint() const { return m_tint; }
    void setTint(const ConsoleColor& tint);

    static constexpr int summaryLineCount = 3;
    // How much of the text, and of the details, "Show Details" lays out: the box lays out every
    // line it holds on the window's thread, as it opens and at every width, and a server's 8 MB
    // error page took seconds.
    static constexpr qsizetype detailsCharacterLimit = 16 * 1024;

    QString text() const { return m_fullText; }
    void setText(const QString& text);

    // More text behind "Show Details" (the error beneath a notice); empty for none.
    QString details() const { return m_details; }
    void setDetails(const QString& details);

    // Whether the whole text and the details are open beneath the summary. A new text or new
    // details close them.
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);

    // An empty action removes the dismiss button.
    void setDismissAction(std::function<void()> action);
    bool hasDismissAction() const { return static_cast<bool>(m_dismissAction); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onDismissClicked();
    void putDetailsBeforeDismiss();
    bool summaryIsCut() const;
    // "Show Details" while the summary is cut short or there are details.
    void showDetailsControl();
    void showDetailsView();
    void fitDetailsHeight();
    QString expandedText() const;

    ConsoleColor m_tint;
    Shape m_shape = Shape::bar;
    QString m_fullText;
    QString m_details;
    // The starts of the text and of the details, as "Show Details" lays them out.
    QString m_textExcerpt;
    QString m_detailsExcerpt;
    // The summary holds less than the text (beyond what three lines could ever show).
    bool m_summaryShortened = false;
    bool m_expanded = false;
    ConsoleSymbolView* m_symbol;
    ConsoleTextLabel* m_text;
    // Made before the details control: the dismiss button stays the banner's first button.
    ConsoleBorderlessButton* m_dismissButton;
    ConsoleBorderlessButton* m_detailsButton;
    QWidget* m_detailsRow;
    QPlainTextEdit* m_detailsView;
    std::function<void()> m_dismissAction;
};
