/*
 * Passes the box on to the current desktop with the stored text.
 */
#include "dru/drumsgdlg.h"

#include "toolkit/desktop.h"

int DruMsgDlg::DoModal(unsigned style) { return ToolkitDesktop::Current().MessageBox(m_text, style ? style : m_style); }
