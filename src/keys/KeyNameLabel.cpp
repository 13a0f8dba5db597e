#include "keys/KeyNameLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

namespace {
// A name is one paragraph: line breaks in it (an alias may hold some) are blanks.
QString oneParagraph(QString text)
{
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}
} // namespace

KeyNameLabel::KeyNameLabel(QWidget *parent) : QLabel(parent) {}

QStringList KeyNameLabel::fitLines(const QString &text, const QFont &font, int width, int height)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0)
        return lines;
    const QString paragraph = oneParagraph(text);
    // The same measure as the drawing's: whole lines only, and a box too
    // low for one still shows one.
    const QFontMetrics metrics(font);
    const int room = qMax(1, (height + metrics.leading()) / metrics.lineSpacing());

    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == room - 1) {
            // The last line there is room for holds the rest, shortened.
            lines << metrics.elidedText(paragraph.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QRect KeyNameLabel::textRoom() const
{
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QStringList KeyNameLabel::visibleLines() const
{
    const QRect room = textRoom();
    return fitLines(text(), font(), room.width(), room.height());
}

QSize KeyNameLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins frame = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    // As wide as the name on one line, up to a dozen characters: the grid
    // decides the width anyway.
    const int width = qMin(metrics.horizontalAdvance(oneParagraph(text())), 12 * metrics.averageCharWidth());
    return QSize(width, leastLines * metrics.lineSpacing() - metrics.leading())
        .grownBy(frame)
        .expandedTo(minimumSizeHint());
}

QSize KeyNameLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins frame = contentsMargins() + QMargins(margin(), margin(), margin(), margin());
    // Room for a letter and "…", and for the least lines whole.
    return QSize(metrics.horizontalAdvance(QStringLiteral("W…")),
                 leastLines * metrics.lineSpacing() - metrics.leading())
        .grownBy(frame);
}

bool KeyNameLabel::hasHeightForWidth() const
{
    return false;
}

int KeyNameLabel::heightForWidth(int) const
{
    return -1;
}

void KeyNameLabel::paintEvent(QPaintEvent *event)
{
    // The frame as the style draws it, then the lines in place of QLabel's text.
    QFrame::paintEvent(event);
    const QStringList lines = visibleLines();
    if (lines.isEmpty())
        return;
    const QRect room = textRoom();
    const QFontMetrics metrics(font());
    const int block = lines.size() * metrics.lineSpacing() - metrics.leading();
    const Qt::Alignment align = alignment();
    int top = room.top();
    if (align & Qt::AlignVCenter)
        top += qMax(0, (room.height() - block) / 2);
    else if (align & Qt::AlignBottom)
        top += qMax(0, room.height() - block);

    QPainter painter(this);
    for (const QString &line : lines) {
        const QRect place(room.left(), top, room.width(), metrics.height());
        style()->drawItemText(&painter, place, int(align & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine,
                              palette(), isEnabled(), line, foregroundRole());
        top += metrics.lineSpacing();
    }
}
