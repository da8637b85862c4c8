#pragma once
// What a screen reader meets in a toolbar button: a push button, or a check
// box, checked or not, for a button whose command shows a check mark; its
// one action (Press, or Toggle) clicks it, as the mouse does, so that the
// command is carried out. Qt's own Toggle flips a tool button's state and
// leaves its command undone.

class QToolButton;

void AfxExposeToolButton(QToolButton* button);
