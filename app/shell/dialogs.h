#pragma once

class QDialog;
class QWidget;

// The "Cache empty" dialog shown after the data cache was reset: titled
// "Talvion Remote", one button (`close`) that closes it. Shown window-modal,
// without blocking; deletes itself when closed.
QDialog *dialogBuilder(QWidget *context);
