// Draws the flame picture, the save picture and the window icon of the heater tool, the icon
// in the sizes desktops ask for (16 to 512 px), as PNG files with transparent backgrounds.
// Usage: make-artwork <resources folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Shapes are drawn in a 100 x 104 design box, then scaled into the target box.
constexpr QSizeF kFlameDesign(100, 104);

// The outer silhouette in design-box coordinates: it starts and ends at the bottom centre (50,
// 102), and its highest point is the tip near (60, 2), just inside the top of the 104-high box.
QPainterPath outerFlame()
{
    QPainterPath path(QPointF(50, 102));
    path.cubicTo(26, 102, 12, 86, 13, 66);
    path.cubicTo(14, 50, 24, 42, 27, 26);
    path.cubicTo(33, 34, 36, 40, 39, 46);
    path.cubicTo(38, 28, 46, 14, 60, 2);
    path.cubicTo(60, 18, 70, 28, 79, 40);
    path.cubicTo(88, 52, 90, 68, 86, 80);
    path.cubicTo(81, 94, 68, 102, 50, 102);
    path.closeSubpath();
    return path;
}

// Sits inside the outer shape with its base at y = 100, two units above the outer base, so a band
// of the outer colour stays visible below it once it is painted on top.
QPainterPath middleFlame()
{
    QPainterPath path(QPointF(50, 100));
    path.cubicTo(32, 100, 22, 88, 24, 73);
    path.cubicTo(26, 61, 35, 55, 39, 43);
    path.cubicTo(44, 50, 48, 54, 52, 57);
    path.cubicTo(52, 45, 57, 35, 63, 26);
    path.cubicTo(66, 40, 77, 50, 77, 67);
    path.cubicTo(77, 87, 66, 100, 50, 100);
    path.closeSubpath();
    return path;
}

// The smallest shape; drawFlame paints it last, so it lies over the other two.
QPainterPath innerFlame()
{
    QPainterPath path(QPointF(50, 99));
    path.cubicTo(40, 99, 34, 92, 35, 83);
    path.cubicTo(36, 75, 44, 70, 48, 60);
    path.cubicTo(52, 70, 63, 74, 64, 84);
    path.cubicTo(65, 93, 58, 99, 50, 99);
    path.closeSubpath();
    return path;
}

QLinearGradient verticalGradient(const QColor &bottom, const QColor &middle, const QColor &top)
{
    // The gradient runs from y = 104 (the bottom of the design box) up to y = 0, so stop 0 is the
    // bottom colour. The points are in design units because the painter is already scaled when the
    // brush is used.
    QLinearGradient gradient(QPointF(50, 104), QPointF(50, 0));
    gradient.setColorAt(0, bottom);
    gradient.setColorAt(0.5, middle);
    gradient.setColorAt(1, top);
    return gradient;
}

// Red at the rim, orange inside, a yellow core.
void drawFlame(QPainter &painter, const QRectF &box)
{
    // Saved and restored so that the translate, scale, pen and brush set here do not carry over to
    // whatever the caller draws next.
    painter.save();
    // The smaller ratio keeps the whole design inside the box without distortion. For flameImage
    // the box is 224 x 232, giving min(2.24, 2.2308) = 2.2308, so the drawn flame is about 223.1 x
    // 232 and is centred with about 0.46 px free on each side.
    const qreal scale =
        std::min(box.width() / kFlameDesign.width(), box.height() / kFlameDesign.height());
    const QSizeF drawn = kFlameDesign * scale;
    // The translation is applied before the scale, so the offset is in box pixels and not in
    // design units.
    painter.translate(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2));
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(verticalGradient(QColor(0xa8, 0x0e, 0x16), QColor(0xe0, 0x26, 0x16),
                                      QColor(0xff, 0x5a, 0x10)));
    painter.drawPath(outerFlame());
    painter.setBrush(verticalGradient(QColor(0xff, 0x7a, 0x10), QColor(0xff, 0x9c, 0x1a),
                                      QColor(0xff, 0xb4, 0x28)));
    painter.drawPath(middleFlame());
    painter.setBrush(verticalGradient(QColor(0xff, 0xf8, 0xb0), QColor(0xff, 0xe8, 0x60),
                                      QColor(0xff, 0xd0, 0x30)));
    painter.drawPath(innerFlame());
    painter.restore();
}

QImage transparentImage(QSize size)
{
    // The image is filled explicitly because a new QImage's pixels are uninitialised; transparency
    // gives the PNG its transparent background.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage flameImage()
{
    // The 2 px inset on every side leaves a 224 x 232 box, so the antialiased edges stay inside
    // the image.
    QImage image = transparentImage(QSize(228, 236));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawFlame(painter, QRectF(image.rect()).adjusted(2, 2, -2, -2));
    return image;
}

// A floppy disk: blue body with a cut corner, metal shutter, paper label.
QImage saveDiskImage()
{
    constexpr int kSize = 192;
    QImage image = transparentImage(QSize(kSize, kSize));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disk is drawn in a 100-unit square; each unit is 1.92 px.
    painter.scale(kSize / 100.0, kSize / 100.0);

    // The top-right corner is cut diagonally from (82, 6) to (94, 18). The other three corners are
    // rounded by quadratic curves with a radius of 4 units.
    QPainterPath body(QPointF(10, 6));
    body.lineTo(82, 6);
    body.lineTo(94, 18);
    body.lineTo(94, 90);
    body.quadTo(94, 94, 90, 94);
    body.lineTo(10, 94);
    body.quadTo(6, 94, 6, 90);
    body.lineTo(6, 10);
    body.quadTo(6, 6, 10, 6);
    QLinearGradient blue(QPointF(0, 6), QPointF(0, 94));
    blue.setColorAt(0, QColor(0x3f, 0x6b, 0xb0));
    blue.setColorAt(1, QColor(0x24, 0x43, 0x78));
    painter.setPen(QPen(QColor(0x12, 0x22, 0x3d), 2.0));
    painter.setBrush(blue);
    painter.drawPath(body);

    QLinearGradient metal(QPointF(26, 0), QPointF(74, 0));
    metal.setColorAt(0, QColor(0xd8, 0xdc, 0xe2));
    metal.setColorAt(1, QColor(0xa9, 0xb0, 0xba));
    painter.setPen(QPen(QColor(0x5d, 0x63, 0x6c), 1.2));
    painter.setBrush(metal);
    painter.drawRoundedRect(QRectF(26, 7, 48, 30), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2a, 0x2f, 0x38));
    // A dark slot drawn inside the shutter rectangle (26..74 x 7..37).
    painter.drawRoundedRect(QRectF(58, 12, 10, 20), 1.5, 1.5);

    painter.setPen(QPen(QColor(0x9a, 0x96, 0x8c), 1.0));
    painter.setBrush(QColor(0xf4, 0xf2, 0xea));
    painter.drawRoundedRect(QRectF(17, 50, 66, 40), 3, 3);
    // One red line over two grey ones on the label; the last grey line is shorter.
    painter.setPen(QPen(QColor(0xa3, 0x16, 0x2f), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 60), QPointF(76, 60));
    painter.setPen(QPen(QColor(0x8c, 0x90, 0x98), 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(24, 70), QPointF(76, 70));
    painter.drawLine(QPointF(24, 80), QPointF(64, 80));
    return image;
}

// The window icon: the flame on a graphite tile with a ruby rim, drawn afresh for each size
// so the small ones stay sharp.
QImage iconImage(int size)
{
    QImage image = transparentImage(QSize(size, size));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim is 4% of the size but at least 1 px. For a size of 16 that is 0.64, raised to 1; for
    // 512 it is 20.48.
    const qreal rim = std::max(1.0, size * 0.04);
    // The pen is centred on the outline, so insetting by half the rim keeps the whole stroke
    // inside the image.
    const QRectF tile = QRectF(0, 0, size, size).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    QLinearGradient graphite(tile.topLeft(), tile.bottomLeft());
    graphite.setColorAt(0, QColor(0x43, 0x46, 0x4d));
    graphite.setColorAt(1, QColor(0x1d, 0x1e, 0x22));
    painter.setPen(QPen(QColor(0xb3, 0x19, 0x3a), rim));
    painter.setBrush(graphite);
    painter.drawRoundedRect(tile, size * 0.18, size * 0.18);
    // For a size of 512: the tile is 491.52 wide, the margin is 71.68, and the flame gets a box of
    // about 348 px.
    const qreal margin = size * 0.14;
    drawFlame(painter, tile.adjusted(margin, margin, -margin, -margin));
    return image;
}

bool saveImage(const QImage &image, const QString &path)
{
    // On failure the path goes to stderr; on success it is printed on stdout, one line per file.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Exit status 2 means a usage error; 1 means a folder or file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-artwork <resources folder>\n");
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists.
    if (!resources.mkpath(QStringLiteral("images")) || !resources.mkpath(QStringLiteral("icons"))) {
        std::fprintf(stderr, "cannot create the folders under %s\n", argv[1]);
        return 1;
    }
    bool ok = saveImage(flameImage(), resources.filePath(QStringLiteral("images/flame.png")));
    // The call comes before `&& ok`, so every image is still written after an earlier failure,
    // while ok stays false once any save fails.
    ok = saveImage(saveDiskImage(), resources.filePath(QStringLiteral("images/save.png"))) && ok;
    for (int size : {512, 256, 128, 96, 72, 64, 48, 32, 24, 22, 16}) {
        ok = saveImage(iconImage(size),
                       resources.filePath(QStringLiteral("icons/calvento_%1.png").arg(size))) &&
             ok;
    }
    return ok ? 0 : 1;
}
