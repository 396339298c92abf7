#pragma once

#include <QFont>

// The window's fonts are given in pixels at 96 dots per inch. Arial and Times New Roman are
// asked for by name; on Linux fontconfig resolves them to the metric-compatible Liberation
// fonts, which also carry the Cyrillic letters.
inline constexpr int kTextPixels = 21;   // tab captions, row and value labels, the summary
inline constexpr int kButtonPixels = 19; // button captions
inline constexpr int kStatusPixels = 29; // the status line
inline constexpr int kTitlePixels = 37;  // the title "Pyrolinea"
inline constexpr int kMenuPixels = 15;   // the menu bar and the status bar

inline QFont windowFont(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

inline QFont titleFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(kTitlePixels);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

inline QFont menuFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(kMenuPixels);
    return font;
}

inline QFont statusBarFont()
{
    return menuFont();
}
