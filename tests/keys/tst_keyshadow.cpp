#include "keys/KeyShadow.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <functional>

struct KeyLook
{
    QSize size;
    int cornerRadius;
    QColor shadowColor;
    qreal blurRadius;
};
Q_DECLARE_METATYPE(QVector<KeyLook>)

// A key's shadow is shared between keys of one outline: what the window shows
// must stay what Qt's own drop shadow draws, for every key in it.
class TestKeyShadow : public QObject
{
    Q_OBJECT

    // A row of keys: each a styled widget with a caption, as a grid's cells
    // are, under the effect that makeEffect returns. Rendered onto a
    // transparent picture at the given scale.
    static QImage render(const QVector<KeyLook> &keys, qreal scale,
                         const std::function<QGraphicsDropShadowEffect *(QWidget *)> &makeEffect)
    {
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        int x = 10;
        int height = 0;
        for (const KeyLook &look : keys) {
            auto *key = new QWidget(&window);
            key->setAttribute(Qt::WA_StyledBackground);
            key->setStyleSheet(QStringLiteral("background:#667481; border-radius:%1px;").arg(look.cornerRadius));
            auto *layout = new QVBoxLayout(key);
            layout->addWidget(new QLabel(QStringLiteral("Alt"), key));
            key->setGeometry(x, 10, look.size.width(), look.size.height());
            QGraphicsDropShadowEffect *effect = makeEffect(key);
            effect->setColor(look.shadowColor);
            effect->setBlurRadius(look.blurRadius);
            key->setGraphicsEffect(effect);
            x += look.size.width() + 30;
            height = qMax(height, look.size.height());
        }
        window.resize(x, height + 40);
        QImage picture(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(scale);
        picture.fill(Qt::transparent);
        window.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        return picture;
    }

    static int worstDifference(const QImage &a, const QImage &b)
    {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)),
                                  qAbs(qBlue(p) - qBlue(q)), qAbs(qAlpha(p) - qAlpha(q))});
            }
        return worst;
    }

private slots:
    void sameAsQtsOwnShadow_data()
    {
        QTest::addColumn<QVector<KeyLook>>("keys");
        QTest::addColumn<qreal>("scale");
        const QColor grey(Qt::lightGray);
        const KeyLook key{QSize(120, 70), 8, grey, 8};
        QTest::newRow("one key") << QVector<KeyLook>{key} << 1.0;
        QTest::newRow("a grid row, one outline") << QVector<KeyLook>{key, key, key} << 1.0;
        QTest::newRow("keys of two sizes") << QVector<KeyLook>{key, {QSize(90, 50), 8, grey, 8}, key} << 1.0;
        QTest::newRow("one size, square corners") << QVector<KeyLook>{key, {QSize(120, 70), 0, grey, 8}} << 1.0;
        QTest::newRow("another colour and blur")
            << QVector<KeyLook>{key, {QSize(120, 70), 8, QColor(Qt::red), 8}, {QSize(120, 70), 8, grey, 3}} << 1.0;
        QTest::newRow("scaled by two") << QVector<KeyLook>{key, key} << 2.0;
        QTest::newRow("scaled by two after one") << QVector<KeyLook>{key} << 2.0;
    }

    // Rendered once with Qt's effect and once with the shared shadows (whose
    // cache already holds the shapes of the rows before): the same picture.
    void sameAsQtsOwnShadow()
    {
        QFETCH(QVector<KeyLook>, keys);
        QFETCH(qreal, scale);
        const QImage stock = render(keys, scale, [](QWidget *) { return new QGraphicsDropShadowEffect; });
        const QImage shared = render(keys, scale, [](QWidget *key) { return new KeyShadow(key); });
        QCOMPARE(shared.size(), stock.size());

        // There is a shadow to compare: below the first key's right half, where
        // only the shadow falls.
        const QPoint below((10 + keys[0].size.width() / 2) * scale, (10 + keys[0].size.height() + 3) * scale);
        QVERIFY2(qAlpha(stock.pixel(below)) > 0, "the stock effect drew no shadow");

        // Both go through the same blur and blending on this machine; two
        // levels leave room for a blending path Qt may pick differently for a
        // picture it has drawn before, far below what a wrong outline, colour
        // or radius makes (tens of levels along the shadow's edge).
        QVERIFY2(worstDifference(shared, stock) <= 2,
                 qPrintable(QStringLiteral("worst difference %1").arg(worstDifference(shared, stock))));
    }
};

QTEST_MAIN(TestKeyShadow)
#include "tst_keyshadow.moc"
