/*
 * Paints the stored icon centred in a fixed square, in its disabled look when the widget is
 * disabled; a null icon leaves the square blank but still taking its room.
 */
#include "keys/KeyIconView.h"

#include <QPainter>

KeyIconView::KeyIconView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(side, side);
}

void KeyIconView::setIcon(const QIcon &icon)
{
    shown = icon;
    update();
}

void KeyIconView::paintEvent(QPaintEvent *)
{
    if (shown.isNull())
        return;
    QPainter painter(this);
    shown.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
