// The font of the program's dialogs. Their layout is fixed in pixels, so the font is the largest
// small sans font (11 pixels down to 7) with which every label, button, check box and radio
// button text fits its box.
#pragma once

class QWidget;

// Gives dialog and its children the largest font that fits every text.
void ApplyDialogFont(QWidget* dialog);
// True when each text of dialog's children fits the control that shows it.
bool TextsFit(const QWidget* dialog);
