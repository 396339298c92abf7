/*
 * Places an optional note under a dialog's fixed content and grows the fixed-size dialog to hold
 * it. Words too wide for the note's width are elided, and the whole text then goes to the tooltip.
 */
#include "dialog_parts.h"

#include <QFontMetrics>
#include <QStringList>

namespace {

constexpr int kHintMargin = 12;
// The note starts just under the dialog's designed height, clear of the OK button.
constexpr int kHintOverlap = 4;

} // namespace

// The text is split at line breaks and single spaces and joined back with the same separators, so
// only over-wide words change.
QString elideLongWords(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        QStringList words = line.split(u' ');
        for (QString &word : words) {
            if (metrics.horizontalAdvance(word) > width) {
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
            }
        }
        line = words.join(u' ');
    }
    return lines.join(u'\n');
}

void setDialogHint(QDialog *dialog, QLabel *hint, const QSize &baseSize, const QString &text)
{
    const int width = baseSize.width() - 2 * kHintMargin;
    const QString shown = elideLongWords(text, hint->fontMetrics(), width);
    hint->setText(shown);
    hint->setToolTip(shown == text ? QString() : text);
    hint->setVisible(!text.isEmpty());
    const int height = text.isEmpty() ? 0 : hint->heightForWidth(width);
    // Example: a 316×197 base gives a width of 292, and the note starts at y 193. A note 30 pixels
    // high grows the dialog by 30 + 12 − 4 = 38, to 235. An empty text restores the base size.
    hint->setGeometry(kHintMargin, baseSize.height() - kHintOverlap, width, height);
    const int grown = text.isEmpty() ? 0 : height + kHintMargin - kHintOverlap;
    dialog->setFixedSize(baseSize.width(), baseSize.height() + grown);
}
