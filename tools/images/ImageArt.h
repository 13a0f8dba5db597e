#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// Every picture the program ships is drawn here, from code, so that the
// images can be redrawn at any time and reviewed like source.
//
// Each picture of the window comes at two scales: `scale` 1 gives the size
// named here, 2 the same drawing with twice the pixels each way, which the
// toolkit shows on screens scaled by more than one (the "@2x" files).
namespace ImageArt {

// The scales every picture of the window is drawn at.
constexpr int scales[] = {1, 2};

// The seed of the shipped background.
constexpr quint32 backgroundSeed = 20240611u;
// 790 x 490, light grey low-poly triangles; the same seed gives the same image.
QImage background(quint32 seed = backgroundSeed, int scale = 1);

// 39 x 39, a thin dark diagonal cross on a transparent ground.
QImage closeCross(int scale = 1);

// 20 x 20 check box indicators: an empty box, and a box with a tick.
QImage checkBox(bool checked, int scale = 1);

// 20 x 20, a ticked box in the warning colour: the hotkey it makes is held
// by another program.
QImage checkBoxTaken(int scale = 1);

enum class Direction { Up, Down, Left, Right };
// 20 x 20, a small grey triangle pointing the given way.
QImage arrow(Direction direction, int scale = 1);

// 24 x 24, a blue globe: the icon of a key bound to a web address.
QImage webGlobe(int scale = 1);

// The warning colour of a hotkey held by another program: the tick's box
// here, the check box's text in the style sheet.
QColor warningColour();

// 64 x 64 with alpha: a slate key-cap with a lightning bolt. The desktop's
// icon theme also takes it at scale 4 (256 x 256).
QImage appIcon(int scale = 1);

// A Windows icon file holding the one PNG image given (at most 256 x 256).
QByteArray icoFromPng(const QByteArray &png, int width, int height);

// PNG bytes of an image, at the highest compression.
QByteArray pngBytes(const QImage &image);

} // namespace ImageArt
