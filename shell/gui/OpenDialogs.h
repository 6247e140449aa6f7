#pragma once

// A termination signal came and nobody is left to answer: every dialog open modally on the
// user-interface thread (the adapter dialog that start-up's question opened, a settings sheet)
// is cancelled as its Cancel button would, the innermost first, so that the close is not held
// up by a window nobody will close. Message boxes are the prompter's (CQtPrompter::Dismiss).
// Returns how many were cancelled. User-interface thread only.
int CancelOpenDialogs();
