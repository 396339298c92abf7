#include "text_fit.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QTabBar>

namespace {

constexpr int kSmallestPixels = 8;
const char *const kDesignedPixels = "calventoDesignedPixels";
const char *const kFitterName = "calventoLabelFitter";

int textWidth(const QFontMetrics &metrics, const QString &line)
{
    // An italic or bold glyph may reach past its advance.
    return qMax(metrics.horizontalAdvance(line), metrics.tightBoundingRect(line).right() + 1);
}

bool labelFits(const QLabel &label)
{
    const QFontMetrics metrics(label.font());
    const QRect box = label.contentsRect().marginsRemoved(
        QMargins(label.margin(), label.margin(), label.margin(), label.margin()));
    const QStringList lines = label.text().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (textWidth(metrics, line) > box.width()) {
            return false;
        }
    }
    // A label in a layout is given the height its font asks for; only its width is fixed.
    const bool heightFollowsFont = label.parentWidget() && label.parentWidget()->layout();
    return heightFollowsFont ||
           metrics.height() + (lines.size() - 1) * metrics.lineSpacing() <= box.height();
}

bool textFits(QWidget *widget)
{
    widget->ensurePolished();
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        return label->wordWrap() || label->text().isEmpty() || labelFits(*label);
    }
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        const QSize needed = button->sizeHint();
        return needed.width() <= button->width() && needed.height() <= button->height();
    }
    if (auto *frame = qobject_cast<QGroupBox *>(widget)) {
        // The title sits inside the frame's rounded border, indented from its left edge.
        constexpr int kTitleMargins = 40;
        return textWidth(QFontMetrics(frame->font()), frame->title()) + kTitleMargins <=
               frame->width();
    }
    if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        const QWidget *pages = tabs->parentWidget();
        return !pages || tabs->sizeHint().width() <= pages->width();
    }
    return true;
}

bool isFitted(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QGroupBox *>(widget) || qobject_cast<const QTabBar *>(widget);
}

void setPixels(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    if (font.pixelSize() != pixels) {
        font.setPixelSize(pixels);
        widget->setFont(font);
    }
}

// Starts from the designed size each time, so a shorter text gets its full size back.
void fitText(QWidget *widget)
{
    if (widget->font().pixelSize() <= 0) {
        return; // a font given in points is left as it is
    }
    QVariant designed = widget->property(kDesignedPixels);
    if (!designed.isValid()) {
        designed = widget->font().pixelSize();
        widget->setProperty(kDesignedPixels, designed);
    }
    int pixels = designed.toInt();
    setPixels(widget, pixels);
    while (pixels > kSmallestPixels && !textFits(widget)) {
        setPixels(widget, --pixels);
    }
}

// Fits a label before each paint; setting the same font again changes nothing, so the
// repaint that a smaller font asks for finds the label already fitted.
class LabelFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            fitText(static_cast<QWidget *>(watched));
        }
        return QObject::eventFilter(watched, event);
    }
};

// Sizes come from the layouts only when they run; the tab bar is measured against the tab
// widget's final width, so run them now, outside in.
void activateLayouts(QWidget *root)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (QLayout *layout = widget->layout()) {
            layout->activate();
        }
    }
}

} // namespace

void fitTexts(QWidget *root)
{
    activateLayouts(root);
    QObject *fitter =
        root->findChild<QObject *>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly);
    if (!fitter) {
        fitter = new LabelFitter(root);
        fitter->setObjectName(QLatin1String(kFitterName));
    }
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (!isFitted(widget)) {
            continue;
        }
        fitText(widget);
        if (qobject_cast<QLabel *>(widget) && widget->property(kDesignedPixels).isValid()) {
            widget->removeEventFilter(fitter);
            widget->installEventFilter(fitter);
        }
    }
}
