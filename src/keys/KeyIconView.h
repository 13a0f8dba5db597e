#pragma once

#include <QIcon>
#include <QWidget>

// The icon beside a key's name, drawn at the screen's own resolution: a
// scaled screen gets the icon's larger picture, not a blown-up small one.
class KeyIconView : public QWidget
{
    Q_OBJECT

public:
    // The side of the square the icon takes, before the window's scaling.
    static constexpr int side = 24;

    explicit KeyIconView(QWidget *parent = nullptr);

    void setIcon(const QIcon &icon);
    QIcon icon() const { return shown; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon shown;
};
