#pragma once

#include <QGraphicsDropShadowEffect>

// A key's drop shadow: the same pixels as QGraphicsDropShadowEffect, but the
// blurred shadow is made once per key shape and shared. All keys of a grid
// have one outline, and the blur was nearly half the cost of drawing a key (the
// window's first frame blurred eighteen identical outlines, and again after
// the icons came). The key itself is still drawn afresh each time.
class KeyShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    explicit KeyShadow(QObject *parent = nullptr);

protected:
    void draw(QPainter *painter) override;
};
