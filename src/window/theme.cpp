/*
 * Sets up the application's look in a fixed order. It registers the resources first, because the
 * style sheet is read from them. It then sets the Fusion style, then the palette, since switching
 * the style resets the palette. The style sheet goes on last and draws over both.
 */
#include "theme.h"

#include "window_resources.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace {

// A ":" path lives in Qt's resource system, so it opens only after loadWindowResources has
// registered the resources.
const char *const kStyleSheet = ":/theme/ruby_graphite.qss";

// The palette covers what the style sheet does not reach: scroll bars, popups, frames that
// Fusion draws itself.
QPalette graphitePalette()
{
    const QColor window(0x2a, 0x2c, 0x31);
    const QColor base(0x1c, 0x1d, 0x21);
    const QColor text(0xec, 0xec, 0xef);
    const QColor ruby(0xa3, 0x16, 0x2f);
    const QColor dimmed(0x8e, 0x91, 0x99);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    // lighter(115) raises the colour's brightness by 15 percent, so alternating rows stay close to
    // the window colour.
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3c, 0x42));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, ruby);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4d, 0x54));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x42, 0x48));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x32, 0x37));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x19, 0x1c));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Runs after every all-group setColor above, because setColor without a group sets every
    // group; run earlier, those calls would overwrite the disabled text colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    return palette;
}

} // namespace

void applyTheme(QApplication &app)
{
    loadWindowResources();
    app.setStyle(QStringLiteral("Fusion"));
    app.setPalette(graphitePalette());

    QFile sheet(QString::fromLatin1(kStyleSheet));
    // If the sheet cannot be opened, no error is shown and the window keeps the style and palette
    // alone.
    if (sheet.open(QIODevice::ReadOnly)) {
        app.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    }
}
