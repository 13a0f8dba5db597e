#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QPainter>
#include <QVector>
#include <algorithm>
#include <cstdlib>

// Small helpers for judging rendered pixels.
namespace PixelProbe {

inline int distance(QRgb a, QRgb b)
{
    return qMax(qMax(std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b))),
                std::abs(qBlue(a) - qBlue(b)));
}

inline bool near(QRgb a, const QColor &b, int tolerance)
{
    return distance(a, b.rgb()) <= tolerance;
}

inline QString describe(QRgb c)
{
    return QColor(c).name() + QStringLiteral("/a") + QString::number(qAlpha(c));
}

template <typename Pred>
int count(const QImage &image, const QRect &area, Pred pred)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Two drawings that a person tells apart: other sizes, or at least minPixels
// pixels more than `level` apart. Antialiased edges round a level or two
// differently on each of the raster engine's SIMD paths, so two drawings of
// the same shape are never compared pixel for pixel.
inline bool clearlyDifferent(const QImage &a, const QImage &b, int minPixels = 20, int level = 40)
{
    if (a.size() != b.size())
        return true;
    int different = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            different += distance(a.pixel(x, y), b.pixel(x, y)) > level ? 1 : 0;
    return different >= minPixels;
}

// Pure blue-ish text: strong blue, little red and green.
inline bool isBlueInk(QRgb c)
{
    return qBlue(c) > 170 && qRed(c) < 110 && qGreen(c) < 110;
}

// Lines (rows, or columns when `columns`) of an area that hold at least one
// pixel matching pred, grouped into runs (first, last) whose blank gaps are
// narrower than minGap.
template <typename Pred>
QVector<QPair<int, int>> inkedRuns(const QImage &image, const QRect &area, Pred pred, int minGap, bool columns)
{
    QVector<QPair<int, int>> runs;
    const QRect r = area.intersected(image.rect());
    const int first = columns ? r.left() : r.top(), end = columns ? r.right() : r.bottom();
    const int acrossFirst = columns ? r.top() : r.left(), acrossEnd = columns ? r.bottom() : r.right();
    int start = -1, last = -1;
    for (int line = first; line <= end; ++line) {
        bool inked = false;
        for (int i = acrossFirst; i <= acrossEnd && !inked; ++i)
            inked = pred(columns ? image.pixel(line, i) : image.pixel(i, line));
        if (!inked)
            continue;
        if (start >= 0 && line - last - 1 < minGap) {
            last = line;
            continue;
        }
        if (start >= 0)
            runs.append({start, last});
        start = last = line;
    }
    if (start >= 0)
        runs.append({start, last});
    return runs;
}

// One run per line of text, even where a glyph has separate strokes.
template <typename Pred>
QVector<QPair<int, int>> inkedRowRuns(const QImage &image, const QRect &area, Pred pred, int minGap = 1)
{
    return inkedRuns(image, area, pred, minGap, false);
}

// One run per word of a line of text, the gaps between letters bridged.
template <typename Pred>
QVector<QPair<int, int>> inkedColumnRuns(const QImage &image, const QRect &area, Pred pred, int minGap = 1)
{
    return inkedRuns(image, area, pred, minGap, true);
}

// How sharp a picture's edges are, whatever its size and colours: the mean
// of the steepest 2 % of the steps between neighbouring pixels, as a share of
// the picture's range of grey (its 2nd to its 98th percentile). A picture
// blown up from fewer pixels spreads each step over several: it scores
// lower. Transparent pictures are judged on the given ground.
inline double edgeSharpness(const QImage &image, const QColor &ground = QColor(0xD7, 0xDB, 0xE4))
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(ground);
    {
        QPainter painter(&flat);
        QImage unscaled = image;
        unscaled.setDevicePixelRatio(1);
        painter.drawImage(0, 0, unscaled);
    }
    QVector<int> greys, steps;
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x) {
            const int v = qGray(flat.pixel(x, y));
            greys << v;
            if (x + 1 < flat.width())
                steps << std::abs(v - qGray(flat.pixel(x + 1, y)));
            if (y + 1 < flat.height())
                steps << std::abs(v - qGray(flat.pixel(x, y + 1)));
        }
    }
    if (greys.size() < 4 || steps.isEmpty())
        return 0;
    std::sort(greys.begin(), greys.end());
    std::sort(steps.begin(), steps.end(), std::greater<int>());
    const int range = greys[greys.size() * 98 / 100] - greys[greys.size() * 2 / 100];
    const int steepest = qMax(1, steps.size() / 50);
    double sum = 0;
    for (int i = 0; i < steepest; ++i)
        sum += steps[i];
    return range > 0 ? sum / steepest / range : 0;
}

} // namespace PixelProbe
