#pragma once

#include <QByteArray>

// A server's HTML error page of exactly `bytes` bytes, as a proxy or a crashed service sends it:
// a head, then the same line of a stack trace over and over.
inline QByteArray htmlErrorPage(qsizetype bytes)
{
    QByteArray page = "<!DOCTYPE html>\n<html><head><title>500 Internal Server Error</title></head>"
                      "<body>\n";
    const QByteArray line = "<div class=\"trace\">at research.valuation.engine.run (engine.py:142)"
                            " while valuing the lattice of the American put</div>\n";
    page.reserve(bytes + line.size());
    while (page.size() < bytes)
        page += line;
    page.truncate(bytes);
    return page;
}
