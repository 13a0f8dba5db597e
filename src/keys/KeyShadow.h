#pragma once

#include <QGraphicsDropShadowEffect>
#include <QPointer>

// A key's drop shadow: the same pixels as QGraphicsDropShadowEffect, but the
// blurred shadow is made once per key shape and shared. All keys of a grid
// have one outline, and the blur was nearly half the cost of drawing a key (the
// window's first frame blurred eighteen identical outlines, and again after
// the icons came). The key itself is still drawn afresh each time, into a
// picture of its own that goes when the key is drawn: the stock effect's
// picture would stay in the global pixmap cache, one for every key, although
// a widget's effect never looks there again.
class KeyShadow : public QGraphicsDropShadowEffect
{
    Q_OBJECT
public:
    // The key whose effect this is (it also owns it).
    explicit KeyShadow(QWidget *key);

protected:
    void draw(QPainter *painter) override;

private:
    QPixmap keyPicture(QPainter *painter, QPoint *at) const;

    QPointer<QWidget> key;
};
