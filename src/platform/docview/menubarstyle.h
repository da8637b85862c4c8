#pragma once
// The menu bar's look while the keyboard is in it: the title that F10 or a
// lone Alt selects is drawn highlighted, as a title with its menu open is.
// Some styles (Fusion) highlight a title only while its menu is open, so a
// user moving along the bar with the arrow keys could not see where he is.

#include <QProxyStyle>

class CMenuBarStyle : public QProxyStyle
{
public:
    CMenuBarStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
