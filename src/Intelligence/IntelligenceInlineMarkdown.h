#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// A stretch of text in one style. The text is shown as written: service text never becomes
// markup of its own, whatever it holds ("<b>" stays the three characters).
struct IntelligenceInlineRun
{
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    // Only a web address (http or https with a host); any other link keeps its text unlinked.
    std::optional<QUrl> link;

    friend bool operator==(const IntelligenceInlineRun&, const IntelligenceInlineRun&) = default;
};

// The inline reading of one block's text: code spans, strong and emphasis with "*" or "_",
// "~~" strikethrough, backslash escapes, and links written [text](address) or <address>.
// Everything else, white space included, stays exactly as written; malformed markup shows as
// typed. Adjacent runs of the same style are merged.
namespace IntelligenceInlineMarkdown {

QList<IntelligenceInlineRun> parse(const QString& text);

// The runs' text without any styling.
QString plainText(const QList<IntelligenceInlineRun>& runs);

// A link the console opens: the scheme, read from the text as written, is http or https (in
// any case) and the address names a host. "javascript:", "file:", "yarvo-mac:" and the like
// are refused.
std::optional<QUrl> openableLink(const QString& address);

} // namespace IntelligenceInlineMarkdown
