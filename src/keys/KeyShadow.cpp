#include "keys/KeyShadow.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <vector>

// Qt's own blur (exported by QtWidgets), the one its drop shadow filter uses:
// with it the shadow made here is the stock effect's.
Q_WIDGETS_EXPORT void qt_blurImage(QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly,
                                   int transposed);

namespace {

// The shadow depends on the source's alpha channel alone (the blur runs on
// alpha, the colour is filled in over it), its size and scale, and the
// effect's colour, radius and offset.
struct Shadow
{
    QImage alpha; // the source's alpha channel, Format_Alpha8
    qreal ratio;
    QRgb color;
    qreal radius;
    QPointF offset;
    QImage picture;
};

bool sameAlpha(const QImage &source, const QImage &alpha)
{
    if (source.size() != alpha.size())
        return false;
    const int width = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const auto *pixels = reinterpret_cast<const quint32 *>(source.constScanLine(y));
        const uchar *levels = alpha.constScanLine(y);
        quint32 differ = 0;
        for (int x = 0; x < width; ++x)
            differ |= (pixels[x] >> 24) ^ levels[x];
        if (differ)
            return false;
    }
    return true;
}

// What QPixmapDropShadowFilter draws under its source, step for step.
QImage blurredShadow(const QPixmap &source, const QGraphicsDropShadowEffect &effect)
{
    QImage shadow(source.size(), QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(source.devicePixelRatioF());
    shadow.fill(0);
    QPainter painter(&shadow);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(effect.offset(), source);
    painter.end();

    QImage blurred(shadow.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.setDevicePixelRatio(source.devicePixelRatioF());
    blurred.fill(0);
    painter.begin(&blurred);
    qt_blurImage(&painter, shadow, effect.blurRadius(), false, true, 0);
    painter.end();

    painter.begin(&blurred);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(blurred.rect(), effect.color());
    painter.end();
    return blurred;
}

// A handful of outlines at most: both grids' cells at each screen's scale.
// Cleared rather than grown if something unforeseen makes many.
constexpr int kMostShadows = 16;

std::vector<Shadow> &shadows()
{
    static std::vector<Shadow> made;
    return made;
}

const QImage &shadowOf(const QPixmap &source, const QGraphicsDropShadowEffect &effect)
{
    QImage image = source.toImage();
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb color = effect.color().rgba();
    std::vector<Shadow> &made = shadows();
    for (const Shadow &shadow : made)
        if (shadow.ratio == source.devicePixelRatioF() && shadow.color == color
            && shadow.radius == effect.blurRadius() && shadow.offset == effect.offset()
            && sameAlpha(image, shadow.alpha))
            return shadow.picture;
    if (made.size() >= size_t(kMostShadows))
        made.clear();
    made.push_back({image.convertToFormat(QImage::Format_Alpha8), source.devicePixelRatioF(), color,
                    effect.blurRadius(), effect.offset(), blurredShadow(source, effect)});
    return made.back().picture;
}

} // namespace

KeyShadow::KeyShadow(QWidget *key)
    : QGraphicsDropShadowEffect(key), key(key)
{
}

// The key drawn as the stock effect's source picture draws it, in device
// coordinates and padded to the shadow's reach, at the painter's scale.
QPixmap KeyShadow::keyPicture(QPainter *painter, QPoint *at) const
{
    if (!key)
        return QPixmap();
    const QRect reach = boundingRectFor(sourceBoundingRect(Qt::DeviceCoordinates)).toAlignedRect();
    if (reach.isEmpty())
        return QPixmap();
    *at = reach.topLeft();
    const qreal ratio = painter->device()->devicePixelRatioF();
    QPixmap picture(reach.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Drawn from within its own effect, the key draws itself plainly.
    const QPoint origin = painter->worldTransform().map(QPoint(0, 0));
    key->render(&picture, origin - reach.topLeft(), QRegion(), QWidget::DrawChildren);
    return picture;
}

void KeyShadow::draw(QPainter *painter)
{
    if (blurRadius() <= 0 && offset().isNull()) {
        drawSource(painter);
        return;
    }
    // In device coordinates, as the stock effect draws: no scaling of pixmaps.
    QPoint at;
    const QPixmap source = keyPicture(painter, &at);
    if (source.isNull())
        return;

    const QImage &shadow = shadowOf(source, *this);
    const QTransform restore = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(at, shadow);
    painter->drawPixmap(at, source);
    painter->setWorldTransform(restore);
}
