/*
 * Scales a window by rewriting its style sheets, layout margins, spacings and fixed sizes. The
 * first real change has remember() record the values in three lists, and apply() works out every
 * factor from those, never from what is on screen, so rounding does not add up. Widgets and
 * layouts deleted since are skipped through their guarded pointers.
 */
#include "app/ContentScale.h"

#include <QApplication>
#include <QGridLayout>
#include <QLayout>
#include <QRegularExpression>
#include <QWidget>

namespace {
int scaled(int length, qreal factor)
{
    // Zero and negative lengths pass through, as Qt layouts use a negative spacing for the style's
    // default. At 0.4 a length of 1 rounds to 0 and is put back to 1.
    return length > 0 ? qMax(1, qRound(length * factor)) : length;
}

QMargins scaled(const QMargins &m, qreal factor)
{
    return QMargins(scaled(m.left(), factor), scaled(m.top(), factor), scaled(m.right(), factor),
                    scaled(m.bottom(), factor));
}
} // namespace

QString ContentScale::scaledSheet(const QString &sheet, qreal factor)
{
    // The sign is not matched, so "-4px" at 0.5 keeps its minus and becomes "-2px".
    static const QRegularExpression length(QStringLiteral("(\\d+(?:\\.\\d+)?)(px|pt)\\b"));
    QString out;
    int from = 0;
    auto match = length.globalMatch(sheet);
    while (match.hasNext()) {
        const QRegularExpressionMatch m = match.next();
        out += sheet.midRef(from, m.capturedStart() - from);
        // Pixels become whole numbers and points keep one decimal: at 0.7, "10px" gives "7px" and
        // "9pt" gives "6.3pt".
        const qreal value = m.captured(1).toDouble();
        if (m.captured(2) == QLatin1String("px"))
            out += QString::number(value > 0 ? qMax(1, qRound(value * factor)) : 0) + QLatin1String("px");
        else
            out += QString::number(value * factor, 'f', 1) + QLatin1String("pt");
        from = m.capturedEnd();
    }
    // Without a match this copies the whole sheet.
    out += sheet.midRef(from);
    return out;
}

// A font set on a widget does not reach the widgets within it once style
// sheets are in use: the panels' text takes its size from a rule. The keys'
// menus open as windows of their own and keep the size of the rest of the
// program's.
QString ContentScale::fontRules(qreal factor) const
{
    auto size = [this](qreal f) {
        // pointSizeF() is -1 for a font set in pixels, so the pixel size is used then.
        return font.pointSizeF() > 0 ? QString::number(font.pointSizeF() * f, 'f', 1) + QLatin1String("pt")
                                     : QString::number(qMax(1, qRound(font.pixelSize() * f))) + QLatin1String("px");
    };
    // The menu rule names a type, which makes it more specific than the "*" rule, so it wins for
    // the menus.
    return QStringLiteral("#widget_main *, #widget_keypad * { font-size: %1; }\n"
                          "#widget_main QMenu, #widget_keypad QMenu { font-size: %2; }")
        .arg(size(factor), size(1.0));
}

void ContentScale::remember()
{
    remembered = true;
    font = window->font();
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : qAsConst(widgets)) {
        // The window is recorded even without a sheet, because apply() hangs the application's
        // copy and the font rules on it.
        if (widget == window || !widget->styleSheet().isEmpty())
            sheets.append({widget, widget->styleSheet()});
        // Equal limits mean a fixed size; a widget fixed in one direction only is not recorded.
        if (widget->minimumSize() == widget->maximumSize() && !widget->minimumSize().isEmpty())
            fixedSizes.append({widget, widget->minimumSize()});
        if (QLayout *layout = widget->layout()) {
            QList<QLayout *> layouts = layout->findChildren<QLayout *>();
            layouts.prepend(layout);
            for (QLayout *l : qAsConst(layouts)) {
                auto *grid = qobject_cast<QGridLayout *>(l);
                // QGridLayout::spacing() gives -1 when its two spacings differ, so a grid's are
                // read separately.
                spacings.append({l, l->contentsMargins(), grid ? grid->horizontalSpacing() : l->spacing(),
                                 grid ? grid->verticalSpacing() : l->spacing()});
            }
        }
    }
}

void ContentScale::apply(qreal factor)
{
    if (qFuzzyCompare(factor, current))
        return;
    if (!remembered)
        remember();
    current = factor;
    const bool asBuilt = qFuzzyCompare(factor, 1.0);

    // The application's sheet sizes the window's widgets too (the check
    // boxes' marks, the grids' cells): a smaller copy of it is laid over it
    // inside the window, under the window's own rules.
    QString application = qApp->styleSheet();
    if (application.startsWith(QChar(0xFEFF)))
        application.remove(0, 1);
    for (const Sheet &sheet : qAsConst(sheets)) {
        if (!sheet.widget)
            continue;
        // The recorded text alone goes back, which drops the scaled application copy and the font
        // rules.
        if (asBuilt)
            sheet.widget->setStyleSheet(sheet.text);
        else if (sheet.widget == window)
            sheet.widget->setStyleSheet(scaledSheet(application, factor) + QLatin1Char('\n')
                                        + scaledSheet(sheet.text, factor) + QLatin1Char('\n') + fontRules(factor));
        else
            sheet.widget->setStyleSheet(scaledSheet(sheet.text, factor));
    }

    for (const Spacing &spacing : qAsConst(spacings)) {
        if (!spacing.layout)
            continue;
        spacing.layout->setContentsMargins(scaled(spacing.margins, factor));
        if (auto *grid = qobject_cast<QGridLayout *>(spacing.layout)) {
            grid->setHorizontalSpacing(scaled(spacing.horizontal, factor));
            grid->setVerticalSpacing(scaled(spacing.vertical, factor));
        } else {
            spacing.layout->setSpacing(scaled(spacing.horizontal, factor));
        }
    }

    for (const Fixed &fixed : qAsConst(fixedSizes))
        if (fixed.widget)
            fixed.widget->setFixedSize(QSize(scaled(fixed.size.width(), factor), scaled(fixed.size.height(), factor)));
}
