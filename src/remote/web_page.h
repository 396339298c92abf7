#pragma once

#include <QByteArray>

// The single page of the remote, built into the program: its HTML with the style and the
// script inlined, and a Content-Security-Policy that allows exactly those two by their hashes
// and nothing from anywhere else.
class WebPage
{
public:
    WebPage();

    const QByteArray &html() const { return m_html; }
    const QByteArray &contentSecurityPolicy() const { return m_policy; }

private:
    QByteArray m_html;
    QByteArray m_policy;
};
