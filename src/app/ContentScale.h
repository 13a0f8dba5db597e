#pragma once

#include <QFont>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

class QLayout;
class QWidget;

// A window's content drawn smaller, with the same layout: the text of its
// panels, the lengths of the style sheets that apply to it (the
// application's and its own widgets'), its layouts' margins and spacings and
// its fixed sizes, all times one factor. For a screen too small for the window at the scale the
// desktop asks for. The values as built are taken on the first change and
// come back with the factor 1.
class ContentScale
{
public:
    explicit ContentScale(QWidget *window) : window(window) {}

    void apply(qreal factor);
    qreal factor() const { return current; }

    // Every length in px or pt of a style sheet, times factor; a length of
    // at least one pixel stays at least one.
    static QString scaledSheet(const QString &sheet, qreal factor);

private:
    void remember();
    QString fontRules(qreal factor) const;

    struct Sheet
    {
        QPointer<QWidget> widget;
        QString text;
    };
    struct Spacing
    {
        QPointer<QLayout> layout;
        QMargins margins;
        int horizontal;
        int vertical;
    };
    struct Fixed
    {
        QPointer<QWidget> widget;
        QSize size;
    };

    QWidget *window;
    qreal current = 1.0;
    bool remembered = false;
    // The text's size as built.
    QFont font;
    QVector<Sheet> sheets;
    QVector<Spacing> spacings;
    QVector<Fixed> fixedSizes;
};
