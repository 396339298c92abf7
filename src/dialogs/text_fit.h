#pragma once

class QWidget;

// No text of the window may be cut off, whatever font the system gives for the one asked
// for and whatever the language: a label, button, group box or tab bar whose text does not
// fit its box in its designed font gets a smaller font, a pixel at a time, until it fits.
// A text that fits keeps its designed font, so with the fonts the window was drawn for
// nothing changes. Labels are fitted again whenever they are painted, so a text written later
// (the status line, the unit labels) fits as well.
void fitTexts(QWidget *root);
