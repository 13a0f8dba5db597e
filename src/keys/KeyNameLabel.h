#pragma once

#include <QLabel>
#include <QStringList>

class QFont;

// The name under a key's number: as many whole lines as the key has room for,
// the last of them ending in "…" when the name goes on. A long word breaks
// between two characters, never through one, and no line is drawn in part.
// The text itself stays whole (text()); only the drawing is shortened.
class KeyNameLabel : public QLabel
{
    Q_OBJECT

public:
    // The lines every key keeps room for, however small the window.
    static constexpr int leastLines = 2;

    explicit KeyNameLabel(QWidget *parent = nullptr);

    // The lines of `text` in `font` that fit a box of that width and height:
    // at least one, the last one shortened with "…" when more would follow.
    static QStringList fitLines(const QString &text, const QFont &font, int width, int height);
    // The lines drawn at the label's present size.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The key decides the height: the name never asks for more lines.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRoom() const;
};
