#include "ImageArt.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QVector>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>

namespace ImageArt {

namespace {

// A fixed generator of our own: std's distributions differ between
// standard libraries, and the background must not.
class Random
{
public:
    explicit Random(quint32 seed) : state(seed ? seed : 0x9E3779B9u) {}
    quint32 next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Uniform in [-1, 1].
    double signedUnit() { return (next() % 20001u) / 10000.0 - 1.0; }

private:
    quint32 state;
};

QImage transparentImage(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A painter that draws in the picture's own units at any scale.
void begin(QPainter &p, QImage &image, int scale)
{
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
}

QImage finished(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // 72 dpi, so every tool shows the images at their pixel size.
    out.setDotsPerMeterX(2835);
    out.setDotsPerMeterY(2835);
    return out;
}

QLinearGradient vertical(double top, double bottom, const QColor &from, const QColor &to)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// A ticked box: its border, its fill from top to bottom, a light tick.
void tickedBox(QPainter &p, const QColor &border, const QColor &top, const QColor &bottom)
{
    const QRectF box(2.5, 2.5, 15, 15);
    p.setPen(QPen(border, 1.0));
    p.setBrush(vertical(box.top(), box.bottom(), top, bottom));
    p.drawRoundedRect(box, 3, 3);
    p.setPen(QPen(QColor(0xE7, 0xEC, 0xF0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(5.8, 10.2), QPointF(8.8, 13.2), QPointF(14.2, 6.8)}));
}

} // namespace

QColor warningColour()
{
    return QColor(0xB7, 0x1C, 0x1C);
}

QImage background(quint32 seed, int scale)
{
    const int width = 790, height = 490;
    const int columns = 12, rows = 8;
    const double cellW = double(width) / columns, cellH = double(height) / rows;

    Random random(seed);
    QVector<QPointF> points((columns + 1) * (rows + 1));
    auto at = [&](int c, int r) -> QPointF & { return points[r * (columns + 1) + c]; };
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= columns; ++c) {
            // Points on the border stay on it, so the triangles cover the whole image.
            double x = c * cellW, y = r * cellH;
            const double jx = random.signedUnit() * 0.38 * cellW;
            const double jy = random.signedUnit() * 0.38 * cellH;
            if (c > 0 && c < columns)
                x += jx;
            if (r > 0 && r < rows)
                y += jy;
            at(c, r) = QPointF(x, y);
        }
    }

    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(QColor(0xDD, 0xE0, 0xE7));
    QPainter p;
    begin(p, image, scale);

    auto shade = [&](const QPolygonF &triangle) {
        const QPointF centre = (triangle[0] + triangle[1] + triangle[2]) / 3.0;
        // Lighter towards the top left, with a little noise per facet.
        const double t = 0.55 * centre.x() / width + 0.45 * centre.y() / height;
        // Every widget under the main window paints the picture from its own
        // top-left corner, so that corner is what the keys show: keep it calm.
        const double calm = qBound(0.25, qMax(centre.x() / 260.0, centre.y() / 120.0), 1.0);
        const int v = qBound(0, int(247.0 - 24.0 * t + random.signedUnit() * 7.0 * calm), 255);
        const QColor colour(qBound(0, v - 4, 255), qBound(0, v - 2, 255), qBound(0, v + 3, 255));
        // A pen of the fill's colour closes the hair-line seams that
        // antialiasing leaves between neighbouring facets.
        p.setPen(QPen(colour, 1.0));
        p.setBrush(colour);
        p.drawPolygon(triangle);
    };

    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QPointF a = at(c, r), b = at(c + 1, r), d = at(c, r + 1), e = at(c + 1, r + 1);
            if (random.next() & 1u) {
                shade(QPolygonF({a, b, e}));
                shade(QPolygonF({a, e, d}));
            } else {
                shade(QPolygonF({a, b, d}));
                shade(QPolygonF({b, e, d}));
            }
        }
    }
    p.end();
    return image;
}

QImage closeCross(int scale)
{
    QImage image = transparentImage(39, 39, scale);
    QPainter p;
    begin(p, image, scale);
    p.setPen(QPen(QColor(0x3D, 0x3E, 0x42), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.5, 11.5), QPointF(27.5, 27.5));
    p.drawLine(QPointF(27.5, 11.5), QPointF(11.5, 27.5));
    p.end();
    return finished(image);
}

QImage checkBox(bool checked, int scale)
{
    QImage image = transparentImage(20, 20, scale);
    QPainter p;
    begin(p, image, scale);
    const QRectF box(2.5, 2.5, 15, 15);
    if (checked) {
        tickedBox(p, QColor(0x56, 0x63, 0x73), QColor(0x66, 0x74, 0x81), QColor(0x56, 0x63, 0x73));
    } else {
        p.setPen(QPen(QColor(0x73, 0x83, 0x93), 1.0));
        p.setBrush(QColor(0xF7, 0xF8, 0xFA));
        p.drawRoundedRect(box, 3, 3);
    }
    p.end();
    return finished(image);
}

QImage checkBoxTaken(int scale)
{
    QImage image = transparentImage(20, 20, scale);
    QPainter p;
    begin(p, image, scale);
    tickedBox(p, warningColour().darker(125), QColor(0xD3, 0x2F, 0x2F), warningColour());
    p.end();
    return finished(image);
}

QImage arrow(Direction direction, int scale)
{
    QImage image = transparentImage(20, 20, scale);
    QPainter p;
    begin(p, image, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x8A, 0x96));
    // Drawn pointing up, then turned about the centre.
    p.translate(10, 10);
    switch (direction) {
    case Direction::Up:
        break;
    case Direction::Right:
        p.rotate(90);
        break;
    case Direction::Down:
        p.rotate(180);
        break;
    case Direction::Left:
        p.rotate(270);
        break;
    }
    p.drawPolygon(QPolygonF({QPointF(0, -3.5), QPointF(5.5, 3.5), QPointF(-5.5, 3.5)}));
    p.end();
    return finished(image);
}

QImage webGlobe(int scale)
{
    QImage image = transparentImage(24, 24, scale);
    QPainter p;
    begin(p, image, scale);
    const QPointF centre(12, 12);
    const double r = 9.5;
    const QColor ink(0x1F, 0x5F, 0xBF);
    // The sea, lighter at the top left.
    QRadialGradient sea(QPointF(9, 8), 13);
    sea.setColorAt(0, QColor(0xD6, 0xE8, 0xFF));
    sea.setColorAt(1, QColor(0x8D, 0xBB, 0xF5));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(centre, r, r);
    // Meridians and parallels, in the outline's blue.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.0));
    p.drawEllipse(centre, r * 0.42, r);
    p.drawLine(QPointF(centre.x(), centre.y() - r), QPointF(centre.x(), centre.y() + r));
    p.drawLine(QPointF(centre.x() - r, centre.y()), QPointF(centre.x() + r, centre.y()));
    for (const double dy : {-0.55, 0.55}) {
        const double y = centre.y() + dy * r;
        const double half = r * std::sqrt(1.0 - dy * dy);
        p.drawLine(QPointF(centre.x() - half, y), QPointF(centre.x() + half, y));
    }
    p.setPen(QPen(ink, 1.4));
    p.drawEllipse(centre, r, r);
    p.end();
    return finished(image);
}

QImage appIcon(int scale)
{
    QImage image = transparentImage(64, 64, scale);
    QPainter p;
    begin(p, image, scale);

    // The key's body, dark at its foot, seen a little from above.
    const QRectF body(3, 4, 58, 57);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(body.top(), body.bottom(), QColor(0x56, 0x63, 0x73), QColor(0x34, 0x3E, 0x4A)));
    p.drawRoundedRect(body, 12, 12);

    // Its top face.
    const QRectF face(8.5, 6.5, 47, 44);
    p.setPen(QPen(QColor(0x8F, 0x9E, 0xAE), 1.0));
    p.setBrush(vertical(face.top(), face.bottom(), QColor(0x7E, 0x8E, 0xA0), QColor(0x66, 0x74, 0x81)));
    p.drawRoundedRect(face, 9, 9);

    // The bolt: instant launch.
    const QPolygonF bolt({QPointF(36, 10), QPointF(19, 31), QPointF(29.5, 31), QPointF(25, 47.5),
                          QPointF(45, 24.5), QPointF(34, 24.5), QPointF(40.5, 10)});
    p.setPen(QPen(QColor(0x12, 0x3C, 0xA8), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(10, 47.5, QColor(0xFF, 0xFF, 0xFF), QColor(0x9C, 0xC2, 0xFF)));
    p.drawPolygon(bolt);
    p.end();
    return finished(image);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0); // smallest file
    writer.write(image);
    return bytes;
}

QByteArray icoFromPng(const QByteArray &png, int width, int height)
{
    // ICONDIR (6 bytes) and one ICONDIRENTRY (16 bytes), little-endian;
    // a width or height of 256 is written as 0.
    QByteArray ico(22, '\0');
    uchar *d = reinterpret_cast<uchar *>(ico.data());
    qToLittleEndian<quint16>(0, d + 0); // reserved
    qToLittleEndian<quint16>(1, d + 2); // type: icon
    qToLittleEndian<quint16>(1, d + 4); // one image
    d[6] = uchar(width & 0xFF);
    d[7] = uchar(height & 0xFF);
    d[8] = 0; // no palette
    d[9] = 0; // reserved
    qToLittleEndian<quint16>(1, d + 10);  // colour planes
    qToLittleEndian<quint16>(32, d + 12); // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), d + 14);
    qToLittleEndian<quint32>(22, d + 18); // the image follows the header
    return ico + png;
}

} // namespace ImageArt
