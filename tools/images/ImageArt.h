#pragma once

#include <QByteArray>
#include <QImage>

// Every picture the program ships is drawn here, from code, so that the
// images can be redrawn at any time and reviewed like source.
namespace ImageArt {

// 790 x 490, light grey low-poly triangles; the same seed gives the same image.
QImage background(quint32 seed = 20240611u);

// 39 x 39, a thin dark diagonal cross on a transparent ground.
QImage closeCross();

// 20 x 20 check box indicators: an empty box, and a box with a tick.
QImage checkBox(bool checked);

enum class Direction { Up, Down, Left, Right };
// 20 x 20, a small grey triangle pointing the given way.
QImage arrow(Direction direction);

// 64 x 64 with alpha: a slate key-cap with a lightning bolt.
QImage appIcon();

// A Windows icon file holding the one PNG image given (at most 256 x 256).
QByteArray icoFromPng(const QByteArray &png, int width, int height);

// PNG bytes of an image, at the highest compression.
QByteArray pngBytes(const QImage &image);

} // namespace ImageArt
