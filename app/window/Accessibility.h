// Names and descriptions of the main window's controls for screen readers and other assistive
// technology. Buttons, radios and the check box are named by their captions (Qt drops the
// mnemonic's '&'); the edits, up-down controls, the preview and the swatches, whose meaning no
// caption of their own carries, are named here. The preview's description says where the
// transparent window is and follows it as it moves.
#pragma once

#include <QString>

struct TransparentWindow;
class CTemplateToolDlg;

// "Transparent window 60 × 80 at 79, 46".
QString DescribeTransparentWindow(const TransparentWindow& window);

// Names and describes the controls of window; once, after they are made. A control the window
// does not have is passed over.
void NameControls(const CTemplateToolDlg& window);

// Brings the preview's description up to date with the document's transparent window. Cheap when
// nothing changed, so it may run on every redraw; a change notifies assistive technology.
void DescribePreview(const CTemplateToolDlg& window);
