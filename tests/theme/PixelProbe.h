#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>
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

} // namespace PixelProbe
