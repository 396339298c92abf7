/*
 * Builds the page once, at construction: the stylesheet and the script replace their placeholder
 * comments in the HTML. The policy then names each of them by the SHA-256 hash of exactly the
 * bytes inlined, so any later change to either text would make the browser refuse it.
 */
#include "web_page.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/remote/web/") + name);
    // The resources are compiled in; a missing one is a build fault.
    Q_ASSERT(file.exists());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray hashSource(const QByteArray &text)
{
    return "'sha256-" + QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64() + "'";
}

} // namespace

WebPage::WebPage()
{
    const QByteArray style = resource(QStringLiteral("page.css"));
    const QByteArray script = resource(QStringLiteral("page.js"));
    m_html = resource(QStringLiteral("page.html"));
    m_html.replace("/*STYLE*/", style);
    m_html.replace("/*SCRIPT*/", script);
    m_policy = "default-src 'none'; script-src " + hashSource(script) + "; style-src " +
               hashSource(style) +
               "; connect-src 'self'; base-uri 'none'; "
               "form-action 'none'; frame-ancestors 'none'";
}
