#pragma once

#include <QString>

struct PositionResearchRecordExport;

// The offline renderings of a research record: the Markdown summary and the CSV of its history
// and steps, as the service's own exports lay them out. Data from a record (labels, ids) cannot
// change their structure: the Markdown holds them as code spans (MarkdownText), and CSV fields
// are quoted as RFC 4180 says, with a leading formula character neutralised so that a
// spreadsheet shows the text instead of running it.
namespace PositionRecordRendering {

QString offlineMarkdown(const PositionResearchRecordExport& record);
QString offlineCSV(const PositionResearchRecordExport& record);

// The first 12 characters of a digest and "…".
QString digestPrefix(const QString& recordSha256);

} // namespace PositionRecordRendering
